/*
 * Turns field text and chip positions into plain values that a widget can apply, keeping no state
 * of its own. An edit is flattened to one line and then normalised, and the old and new texts are
 * compared to find the smallest replacement between them. Separately, chip ranges become a short
 * sorted list of runs that carry the spacing.
 */
#include "views/editing/FilterChipEditing.h"

#include <algorithm>

namespace {

bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

} // namespace

FilterNormalizedText FilterChipEditing::lineBreaksToSpaces(QStringView text, qsizetype caret)
{
    if (std::none_of(text.begin(), text.end(), isBreak))
        return {text.toString(), std::clamp(caret, qsizetype(0), text.size())};
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // the "\n" that follows stands for both
        result.append(isBreak(c) ? QChar(u' ') : c);
    }
    return {result, std::clamp(caret, qsizetype(0), result.size())};
}

FilterNormalizedText FilterChipEditing::userEdit(QStringView text, qsizetype caret)
{
    // Flattening comes first, so the operator pass gets text without line breaks and a caret
    // already within its bounds.
    const FilterNormalizedText flat = lineBreaksToSpaces(text, caret);
    return FilterParse::normalizeFieldOperators(flat.text, flat.caret);
}

QString FilterChipEditing::displayText(QStringView value)
{
    // Only the text is used, so the caret passed in does not matter. Unlike in userEdit, line
    // breaks are not flattened first.
    return FilterParse::normalizeFieldOperators(value, 0).text;
}

FilterChipEditing::Replacement FilterChipEditing::minimalReplacement(
    QStringView from, QStringView to)
{
    const qsizetype shorter = std::min(from.size(), to.size());
    qsizetype prefix = 0;
    while (prefix < shorter && from[prefix] == to[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The suffix may not reach into the prefix: for "aa" to "aaa" the prefix takes 2 and leaves no
    // suffix, so "a" is inserted at 2. Unbounded, the removed count would turn negative.
    while (
        suffix < shorter - prefix && from[from.size() - 1 - suffix] == to[to.size() - 1 - suffix])
        ++suffix;
    // Never split a surrogate pair: the replacement would leave half a character behind.
    if (prefix > 0 && prefix < from.size() && from[prefix].isLowSurrogate())
        --prefix;
    // When the kept suffix starts with the low half of a pair whose high half is being replaced,
    // the low half joins the replacement.
    if (suffix > 0 && from.size() - suffix > prefix && from[from.size() - suffix].isLowSurrogate()
        && from[from.size() - suffix - 1].isHighSurrogate())
        --suffix;
    return {prefix, from.size() - prefix - suffix,
        to.mid(prefix, to.size() - prefix - suffix).toString()};
}

QList<FilterChipEditing::SpacingRun> FilterChipEditing::spacingRuns(
    QStringView text, const QList<FilterTextRange> &chips)
{
    QList<qsizetype> widened;
    widened.reserve(chips.size() * 2);
    for (const FilterTextRange &chip : chips) {
        if (chip.location > 0)
            widened.append(chip.location - 1);
        if (chip.length > 0)
            widened.append(chip.location + chip.length - 1);
    }
    std::sort(widened.begin(), widened.end());
    // With two touching chips, the first one's last character is also the one before the second. A
    // duplicate would break the neighbour test below and yield two runs at one place.
    widened.erase(std::unique(widened.begin(), widened.end()), widened.end());
    widened.erase(std::remove_if(widened.begin(), widened.end(),
                      [&](qsizetype at) { return at < 0 || at >= text.size(); }),
        widened.end());

    const auto isWidened
        = [&](qsizetype at) { return std::binary_search(widened.cbegin(), widened.cend(), at); };
    // Characters that look the same shaped or not, alone or beside a space.
    const auto isAscii = [&](qsizetype at) {
        const char16_t c = text[at].unicode();
        return c >= u' ' && c < 0x7f;
    };
    QList<SpacingRun> runs;
    for (qsizetype i = 0; i < widened.size();) {
        qsizetype end = i + 1;
        while (end < widened.size() && widened[end] == widened[end - 1] + 1)
            ++end;
        const qsizetype at = widened[i];
        const qsizetype length = end - i;
        i = end;
        if (length > 1) {
            // A one-character chip at 2 widens 1 and 2, giving the single run {1, 2}.
            runs.append({at, length, ChipSpacing::everyCharacter});
        } else if (text[at] == u' ' && at + 2 < text.size() && text[at + 1] != u' '
            && isAscii(at + 1) && isWidened(at + 2)) {
            // In "a bc" with a chip at 2 of length 2, 1 and 3 are widened: this run covers 1 and
            // 2, and 3 gets its own.
            runs.append({at, 2, ChipSpacing::spaceThenCharacter});
        } else if (isAscii(at)) {
            runs.append({at, 1, ChipSpacing::oneCharacter});
        } else {
            runs.append({at, 1, ChipSpacing::everyCharacter});
        }
    }
    return runs;
}

bool FilterChipEditing::hintVisible(QStringView hint, QStringView text, bool editing, bool hovering)
{
    return !hint.isEmpty() && text.trimmed().isEmpty() && (editing || hovering);
}
