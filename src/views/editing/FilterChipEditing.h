#pragma once

#include "filter/FilterParse.h"

#include <QList>
#include <QString>
#include <QStringView>

// The decisions of the chip text field, apart from the widget: what the user's edit turns into,
// the one replacement that gets it there, where the chips get their spacing, when the hint
// shows. Positions count UTF-16 units, like a text cursor's.
namespace FilterChipEditing {

// The extra advance after the character before a chip and after a chip's last character.
inline constexpr qreal chipSpacing = 6;

// The field is one line: every line or paragraph break becomes one space ("\r\n" included), the
// caret clamped to the new length. The document's own paragraph and line separators
// (U+2029, U+2028) count as breaks, since the field cannot show them as anything else.
FilterNormalizedText lineBreaksToSpaces(QStringView text, qsizetype caret);

// What a user's edit leaves in the field: line breaks to spaces, then separators in their
// canonical form, the caret moved with them.
FilterNormalizedText userEdit(QStringView text, qsizetype caret);

// What the field shows for a value set from outside; the value itself is not rewritten.
QString displayText(QStringView value);

// The one replacement that turns `from` into `to`: `removed` units at `position` give way to
// `inserted` (common prefix and suffix kept).
struct Replacement {
    qsizetype position = 0;
    qsizetype removed = 0;
    QString inserted;

    bool isEmpty() const { return removed == 0 && inserted.isEmpty(); }
    bool operator==(const Replacement &) const = default;
};
Replacement minimalReplacement(QStringView from, QStringView to);

// How a run of characters carries the chip spacing. The layout shapes each run of its own, and
// every run costs it alike, so a long field wants few of them.
enum class ChipSpacing {
    // Each character of the run widened, shaped together as before.
    everyCharacter,
    // One ASCII character widened: alone, it needs no shaping.
    oneCharacter,
    // A space widened and the one ASCII character after it (a chip's first) as it is: laid out
    // without shaping or kerning, the two look as they would apart.
    spaceThenCharacter,
};

struct SpacingRun {
    qsizetype location = 0;
    qsizetype length = 0;
    ChipSpacing spacing = ChipSpacing::everyCharacter;

    bool operator==(const SpacingRun &) const = default;
};

// The runs that carry the chip spacing, sorted and apart. The widened characters are the one
// before each chip and each chip's last; neighbours among them make one run of every character,
// and a lone widened space followed by a lone character before the next widened one takes that
// character in.
QList<SpacingRun> spacingRuns(QStringView text, const QList<FilterTextRange> &chips);

// The hint shows in a field whose text is blank while it is being edited or hovered.
bool hintVisible(QStringView hint, QStringView text, bool editing, bool hovering);

} // namespace FilterChipEditing
