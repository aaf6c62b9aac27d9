#pragma once

#include <QString>
#include <QStringView>

// Tests and clean-up of predicate text as users and documents hold it.

// Curly quotes typed by a text editor's smart quotes become straight ones: “ and ” everywhere,
// ‘ and ’ only outside a double-quoted literal, so that an apostrophe inside "Couldn’t" is kept
// and the predicate still matches the message. Inside a double-quoted literal a backslash
// escapes the next character, as the predicate language reads it.
QString straightenPredicateQuotes(QStringView text);

// The raw predicate as the system stores and uses it: quotes straightened, blanks trimmed,
// "FALSEPREDICATE" when nothing is left.
QString normalizedRawPredicate(QStringView text);

// Whether a predicate narrows the log: trimmed, it is not empty, not exactly "FALSEPREDICATE"
// (letter case counts) and not "TRUEPREDICATE" in any letter case.
bool isMeaningfulPredicate(QStringView text);

// Whether a predicate text says nothing: trimmed, it is empty or "FALSEPREDICATE" in any letter
// case.
bool isEmptyPredicateText(QStringView text);
