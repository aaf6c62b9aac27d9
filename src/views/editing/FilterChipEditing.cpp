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
    const FilterNormalizedText flat = lineBreaksToSpaces(text, caret);
    return FilterParse::normalizeFieldOperators(flat.text, flat.caret);
}

QString FilterChipEditing::displayText(QStringView value)
{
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
    while (
        suffix < shorter - prefix && from[from.size() - 1 - suffix] == to[to.size() - 1 - suffix])
        ++suffix;
    // Never split a surrogate pair: the replacement would leave half a character behind.
    if (prefix > 0 && prefix < from.size() && from[prefix].isLowSurrogate())
        --prefix;
    if (suffix > 0 && from.size() - suffix > prefix && from[from.size() - suffix].isLowSurrogate()
        && from[from.size() - suffix - 1].isHighSurrogate())
        --suffix;
    return {prefix, from.size() - prefix - suffix,
        to.mid(prefix, to.size() - prefix - suffix).toString()};
}

QList<qsizetype> FilterChipEditing::spacedCharacters(const QList<FilterTextRange> &chips)
{
    QList<qsizetype> positions;
    positions.reserve(chips.size() * 2);
    for (const FilterTextRange &chip : chips) {
        if (chip.location > 0)
            positions.append(chip.location - 1);
        if (chip.length > 0)
            positions.append(chip.location + chip.length - 1);
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

bool FilterChipEditing::hintVisible(QStringView hint, QStringView text, bool editing, bool hovering)
{
    return !hint.isEmpty() && text.trimmed().isEmpty() && (editing || hovering);
}
