/*
 * Splits a filter field's text into values and separators, reads numeric IDs and supports editing
 * such text. One scan finds separator candidates, another finds quoted spans, and operatorMatches
 * combines the two. The value parse, the normalising rewrite and the caret movement all build on
 * its result, so they agree on what counts as a separator. The helpers keep no state between
 * calls. Malformed quotes or separators never fail the value parse, whereas a malformed number
 * yields no value.
 */
#include "filter/FilterParse.h"

#include "base/HexDigit.h"
#include "model/RawValue.h"

#include <algorithm>
#include <limits>

namespace {

// Word characters for the separator boundary: a separator word touching one of these is part
// of a longer word ("orange", "x.or.y", "señor", "Ñandú").
bool isWordCharacter(char32_t code)
{
    // The dot counts as part of a word so that dotted names stay whole. A hyphen does not:
    // "x-or-y" contains a separator, "x.or.y" does not.
    if (code == U'_' || code == U'.')
        return true;
    switch (QChar::category(code)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
        return true;
    default:
        return false;
    }
}

// The code point that starts at index i (a surrogate pair read whole).
char32_t codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    // An unpaired surrogate falls through and is returned as it is; its category is none of the
    // word categories, so it acts as a boundary.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

// The code point that ends just before index i.
char32_t codePointBefore(QStringView text, qsizetype i)
{
    const QChar c = text[i - 1];
    if (c.isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 2], c);
    return c.unicode();
}

// Only the text is folded, and only A to Z, so word has to be given in lower case.
bool isAsciiCaseInsensitiveAt(QStringView text, qsizetype at, QLatin1StringView word)
{
    if (at + word.size() > text.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t c = text[at + i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<char16_t>(word[i].unicode()))
            return false;
    }
    return true;
}

// The length of a separator word at index at, 0 when none starts there.
qsizetype separatorWordAt(QStringView text, qsizetype at)
{
    for (QLatin1StringView word : {QLatin1StringView("or"), QLatin1StringView("and")}) {
        if (!isAsciiCaseInsensitiveAt(text, at, word))
            continue;
        const qsizetype end = at + word.size();
        // Returning at once instead of trying the other word loses nothing, since "or" and "and"
        // cannot both start at one index. In "for", the "or" at index 1 has an "f" before it, so
        // the result is 0.
        if (at > 0 && isWordCharacter(codePointBefore(text, at)))
            return 0;
        if (end < text.size() && isWordCharacter(codePointAt(text, end)))
            return 0;
        return word.size();
    }
    return 0;
}

// Narrower than QChar::isSpace, as line breaks are left out: the rewrite puts a blank between a
// rewritten separator and a line break, and the caret does not jump over one.
bool isSpaceLike(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

bool startsInside(const QList<FilterTextRange> &spans, qsizetype location)
{
    return std::any_of(spans.begin(), spans.end(), [location](const FilterTextRange &span) {
        return span.location <= location && location < span.end();
    });
}

// Trimmed and unquoted; an empty result is dropped.
void appendTrimmedFieldValue(QList<QString> &values, QStringView piece)
{
    const QStringView trimmed = piece.trimmed();
    QString value;
    // A piece such as "a" b, with text after its closing quote, cannot be unquoted and is kept
    // literally, quotes included. A piece that is just "" unquotes to an empty value and is
    // dropped below.
    if (trimmed.startsWith(u'"'))
        value = FilterParse::unquoteFieldValue(trimmed).value_or(trimmed.toString());
    else
        value = trimmed.toString();
    if (!value.isEmpty())
        values.append(std::move(value));
}

// A separator that ends the text with only blanks after it is held apart as the dangling one.
std::optional<FilterFieldOperator> dropDanglingOperator(QStringView text,
    const QList<FilterTextRange> &separators, QList<FilterFieldOperator> &operators)
{
    if (separators.isEmpty() || !isBlank(text.sliced(separators.last().end())))
        return std::nullopt;
    // The list holds one operator per separator in the same order, so its last element belongs to
    // the last separator. Taking it out keeps a separator that still waits for its right-hand
    // value from counting towards mixed operators.
    return operators.takeLast();
}

std::optional<quint64> readUnsigned(QStringView text, unsigned base)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    quint64 value = 0;
    constexpr quint64 maximum = std::numeric_limits<quint64>::max();
    for (; i < text.size(); ++i) {
        const int found = hexDigitValue(text[i]);
        // A character that is no hexadecimal digit is mapped to base itself, so the one comparison
        // below rejects it together with digits too large for the base, such as "a" in a decimal
        // number.
        const unsigned digit = found < 0 ? base : unsigned(found);
        if (digit >= base)
            return std::nullopt;
        // Tests for overflow before multiplying, as unsigned arithmetic would wrap silently. In
        // base 10 with value 1844674407370955161, the digit 5 gives the quotient
        // 1844674407370955161 and passes, reaching 2^64 - 1; the digit 6 gives 1844674407370955160
        // and is refused.
        if (value > (maximum - digit) / base)
            return std::nullopt;
        value = value * base + digit;
    }
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

} // namespace

QString rawValue(FilterFieldKind kind)
{
    switch (kind) {
    case FilterFieldKind::Message:
        return QStringLiteral("message");
    case FilterFieldKind::Subsystem:
        return QStringLiteral("subsystem");
    case FilterFieldKind::Process:
        return QStringLiteral("process");
    case FilterFieldKind::Category:
        return QStringLiteral("category");
    case FilterFieldKind::Library:
        return QStringLiteral("library");
    case FilterFieldKind::Pid:
        return QStringLiteral("pid");
    case FilterFieldKind::ThreadID:
        return QStringLiteral("threadID");
    case FilterFieldKind::ActivityID:
        return QStringLiteral("activityID");
    case FilterFieldKind::LogLevels:
        return QStringLiteral("logLevels");
    }
    return {};
}

std::optional<FilterFieldKind> filterFieldKindFromRawValue(QStringView text)
{
    return enumFromRawValue(allFilterFieldKinds, text);
}

bool allowsAnd(FilterFieldKind kind)
{
    return kind == FilterFieldKind::Message;
}

namespace FilterParse {

QList<OperatorCandidate> fieldOperatorCandidates(QStringView text)
{
    QList<OperatorCandidate> candidates;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'|' && i + 1 < text.size() && text[i + 1] == u'|') {
            candidates.append({{i, 2}, false});
            i += 2;
        } else if (const qsizetype length = separatorWordAt(text, i)) {
            candidates.append({{i, length}, true});
            i += length;
        } else {
            ++i;
        }
    }
    return candidates;
}

FilterQuotedSpans quotedSpans(QStringView text)
{
    FilterQuotedSpans result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text[i] != u'"') {
            ++i;
            continue;
        }
        const qsizetype start = i++;
        bool closed = false;
        while (i < n) {
            const QChar c = text[i];
            if (c == u'\\') {
                if (i + 1 == n || text[i + 1] == u'\\' || text[i + 1] == u'"')
                    result.escapeMarks.append({i, 1});
                // Skipping the next character as well keeps an escaped quote from closing the
                // span. After a trailing backslash i becomes n + 1, which ends the inner loop; the
                // unclosed span is therefore measured from n, not from i.
                i += 2;
            } else if (c == u'"') {
                result.spans.append({start, i + 1 - start});
                ++i;
                closed = true;
                break;
            } else {
                ++i;
            }
        }
        if (!closed) {
            result.spans.append({start, n - start});
            break;
        }
    }
    return result;
}

QList<FilterTextRange> operatorMatches(QStringView text)
{
    const QList<OperatorCandidate> candidates = fieldOperatorCandidates(text);
    if (candidates.isEmpty())
        return {};
    const QList<FilterTextRange> spans = quotedSpans(text).spans;
    QList<FilterTextRange> matches;
    for (const OperatorCandidate &candidate : candidates) {
        if (startsInside(spans, candidate.range.location))
            continue;
        if (candidate.isWord && candidate.range.end() == text.size())
            continue;
        matches.append(candidate.range);
    }
    return matches;
}

FilterFieldOperator classifyOperatorToken(QStringView token)
{
    if (token.compare(u"and", Qt::CaseInsensitive) == 0)
        return FilterFieldOperator::And;
    return FilterFieldOperator::Or;
}

std::optional<QString> unquoteFieldValue(QStringView piece)
{
    QString value;
    const qsizetype n = piece.size();
    qsizetype i = piece.startsWith(u'"') ? 1 : 0;
    while (i < n) {
        const QChar c = piece[i];
        if (c == u'\\') {
            if (i + 1 < n && (piece[i + 1] == u'"' || piece[i + 1] == u'\\')) {
                value += piece[i + 1];
                i += 2;
            } else {
                value += c;
                ++i;
            }
        } else if (c == u'"') {
            if (i != n - 1)
                return std::nullopt;
            return value;
        } else {
            value += c;
            ++i;
        }
    }
    // Reached when no closing quote was found: the piece "abc gives abc, in line with quotedSpans,
    // where an unclosed quote protects the rest of the text.
    return value;
}

FilterFieldParse parseFieldValues(QStringView text)
{
    FilterFieldParse parse;
    const QList<FilterTextRange> separators = operatorMatches(text);
    QList<FilterFieldOperator> operators;
    qsizetype pieceStart = 0;
    for (const FilterTextRange &separator : separators) {
        // An empty piece adds no value, but its separator still counts: "a || or b" gives two
        // values and two operators.
        appendTrimmedFieldValue(
            parse.values, text.sliced(pieceStart, separator.location - pieceStart));
        operators.append(classifyOperatorToken(text.sliced(separator.location, separator.length)));
        pieceStart = separator.end();
    }
    appendTrimmedFieldValue(parse.values, text.sliced(pieceStart));

    // Has to run before the checks below, as it removes the dangling operator from the list. For
    // "a or b and " the values are a and b, fieldOperator is Or, danglingOperator is And, and
    // nothing is mixed. For "a or " the list is empty afterwards, so the dangling kind becomes the
    // field's own.
    parse.danglingOperator = dropDanglingOperator(text, separators, operators);
    const bool hasOr = operators.contains(FilterFieldOperator::Or);
    const bool hasAnd = operators.contains(FilterFieldOperator::And);
    if (hasOr && hasAnd)
        parse.hasMixedOperators = true;
    else if (hasOr || hasAnd)
        parse.fieldOperator = hasOr ? FilterFieldOperator::Or : FilterFieldOperator::And;
    else
        parse.fieldOperator = parse.danglingOperator;
    return parse;
}

std::optional<quint64> parseNumericFieldValue(QStringView text, bool allowHex)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // "0x1F" reads as 31 here; without allowHex it goes to the decimal reader, which stops at the
    // x. Digits such as "ff" without the prefix are refused either way.
    if (allowHex && trimmed.size() >= 2 && trimmed[0] == u'0'
        && (trimmed[1] == u'x' || trimmed[1] == u'X')) {
        const QStringView rest = trimmed.sliced(2);
        if (rest.isEmpty())
            return std::nullopt;
        return readUnsigned(rest, 16);
    }
    return readUnsigned(trimmed, 10);
}

QList<FilterTextRange> operatorRanges(QStringView text)
{
    return operatorMatches(text);
}

QList<FilterTextRange> atomicTokenRanges(QStringView text)
{
    QList<FilterTextRange> ranges = operatorMatches(text);
    ranges.append(quotedSpans(text).escapeMarks);
    std::stable_sort(ranges.begin(), ranges.end(),
        [](const FilterTextRange &a, const FilterTextRange &b) { return a.location < b.location; });
    return ranges;
}

FilterNormalizedText normalizeFieldOperators(QStringView text, qsizetype caret)
{
    FilterNormalizedText result{text.toString(), caret};
    const QList<FilterTextRange> separators = operatorMatches(text);
    // Goes from the last separator to the first, so that each replacement or inserted blank moves
    // only text already handled, and the remaining locations, taken from the original text, stay
    // valid in result.text.
    for (auto it = separators.crbegin(); it != separators.crend(); ++it) {
        const qsizetype s = it->location;
        const qsizetype n = it->length;
        const QStringView token = text.sliced(s, n);
        const QLatin1StringView canonical = classifyOperatorToken(token) == FilterFieldOperator::And
            ? QLatin1StringView("and")
            : QLatin1StringView("or");
        if (token == canonical)
            continue;
        const qsizetype m = canonical.size();
        QString &out = result.text;
        qsizetype &at = result.caret;
        if (s + n < at)
            at += m - n;
        else if (s < at)
            at = s + m;
        out.replace(s, n, canonical);
        // The blank after the word goes in first, because inserting the one before it would shift
        // s + m. For "a||b" with the caret at 3, the text becomes "aorb", "aor b" and then "a or
        // b", and the caret ends at 4, right after the word.
        if (s + m < out.size() && !isSpaceLike(out[s + m])) {
            out.insert(s + m, u' ');
            if (at > s + m)
                ++at;
        }
        if (s > 0 && !isSpaceLike(out[s - 1])) {
            out.insert(s, u' ');
            if (at >= s)
                ++at;
        }
    }
    result.caret = std::clamp<qsizetype>(result.caret, 0, result.text.size());
    return result;
}

qsizetype caretPositionSkippingOperators(qsizetype caret, qsizetype delta, QStringView text)
{
    const qsizetype n = text.size();
    if (delta != 0) {
        for (const FilterTextRange &range : atomicTokenRanges(text)) {
            qsizetype start = range.location;
            qsizetype end = range.end();
            // The blanks on both sides belong to the jump. In "a or b" the range from 2 to 4
            // widens to 1 to 5, so moving left from 5 lands on 1 and moving right from 1 lands on
            // 5.
            while (start > 0 && isSpaceLike(text[start - 1]))
                --start;
            while (end < n && isSpaceLike(text[end]))
                ++end;
            // The caret must be past start to jump left and before end to jump right. A caret
            // already resting on that edge would otherwise be sent to where it stands and never
            // get away.
            if (delta < 0 && start < caret && caret <= end)
                return start;
            if (delta > 0 && start <= caret && caret < end)
                return std::min(end, n);
        }
    }
    return std::clamp<qsizetype>(caret + delta, 0, n);
}

} // namespace FilterParse
