#pragma once

#include "filter/predicate/PredicateRecord.h"

#include <QString>
#include <QStringView>

// Folding for the [c] and [d] modifiers. Both sides of a comparison are folded the same way and
// then compared exactly:
// - [c] folds letter case (Unicode case folding, after canonical composition);
// - [d] removes diacritics: canonical decomposition, then every non-spacing mark dropped;
// - [cd] does both.
// ASCII text takes a fast path that needs no normalisation.
QString foldPredicateText(QStringView text, PredicateFold fold);

// Writes the fold of `text` into `out`, reusing its capacity. Returns false, leaving `out`
// alone, when the text folds to itself.
bool foldPredicateTextInto(QStringView text, PredicateFold fold, QString &out);

// The last component of a path, as a view into it (entries and key paths share this rule): "/a/b"
// gives "b", "/a/b/" gives "b", "/" gives "/", a text without "/" is itself, "" is "".
QStringView lastPathComponentView(QStringView path);
