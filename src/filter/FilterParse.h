#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The field value syntax shared by every text field of a FieldConfig: values joined by "or",
// "||" or "and" separators, double quotes that protect text from splitting, backslash escapes
// inside quotes. The compiler, the diagnostics, the base-filter summary and the chip editors all
// read field texts through these functions, so a field means the same everywhere.
//
// Positions, lengths and ranges count UTF-16 code units of the text (QString indices).
// Every function is pure and may run on any thread.

// The two separator kinds.
enum class FilterFieldOperator { Or, And };

// The fields of a FieldConfig that hold filter values, in the order of the filter editors.
enum class FilterFieldKind {
    Message,
    Subsystem,
    Process,
    Category,
    Library,
    Pid,
    ThreadID,
    ActivityID,
    LogLevels,
};

inline size_t qHash(FilterFieldKind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}

inline constexpr std::array<FilterFieldKind, 9> allFilterFieldKinds{FilterFieldKind::Message,
    FilterFieldKind::Subsystem, FilterFieldKind::Process, FilterFieldKind::Category,
    FilterFieldKind::Library, FilterFieldKind::Pid, FilterFieldKind::ThreadID,
    FilterFieldKind::ActivityID, FilterFieldKind::LogLevels};

// "message", "subsystem", "process", "category", "library", "pid", "threadID", "activityID",
// "logLevels".
QString rawValue(FilterFieldKind kind);
std::optional<FilterFieldKind> filterFieldKindFromRawValue(QStringView text);

// Only the message field may join its values with "and"; elsewhere an "and" is a diagnostic
// error (the parse itself accepts it in every field).
bool allowsAnd(FilterFieldKind kind);

// The parse of one field's text.
struct FilterFieldParse {
    // Non-empty values, quotes resolved, in text order.
    QList<QString> values;
    // The separator kind the field uses; absent when it uses none or both.
    std::optional<FilterFieldOperator> fieldOperator;
    // The kind of a separator that ends the text with only blanks after it.
    std::optional<FilterFieldOperator> danglingOperator;
    // Both kinds occur, not counting a dangling separator.
    bool hasMixedOperators = false;

    bool operator==(const FilterFieldParse &) const = default;
};

// A range of UTF-16 code units.
struct FilterTextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool operator==(const FilterTextRange &) const = default;
};

// Quoted spans (opening quote through closing quote, or to the end when never closed) and the
// escape marks inside them (a backslash before a backslash or a quote, or a trailing backslash).
struct FilterQuotedSpans {
    QList<FilterTextRange> spans;
    QList<FilterTextRange> escapeMarks;
};

struct FilterNormalizedText {
    QString text;
    qsizetype caret = 0;

    bool operator==(const FilterNormalizedText &) const = default;
};

namespace FilterParse {

// Never fails: every text has a parse, possibly without values.
FilterFieldParse parseFieldValues(QStringView text);

// A process, thread (allowHex false) or activity ID (allowHex true): blanks trimmed, an
// optional sign ("-" only for zero), decimal digits or "0x" and hexadecimal digits, at most
// 2^64 - 1.
std::optional<quint64> parseNumericFieldValue(QStringView text, bool allowHex);

// Chip-field operations.

// The ranges of all separators, in text order.
QList<FilterTextRange> operatorRanges(QStringView text);
// Separators and escape marks together, sorted by location.
QList<FilterTextRange> atomicTokenRanges(QStringView text);
// Rewrites "||" and upper- or mixed-case words to "or"/"and" with a blank on each side, keeping
// the caret on the same logical spot.
FilterNormalizedText normalizeFieldOperators(QStringView text, qsizetype caret);
// The caret after a move by delta (negative: left), crossing a separator or escape mark and the
// blanks around it in one step.
qsizetype caretPositionSkippingOperators(qsizetype caret, qsizetype delta, QStringView text);

// Internal steps, exposed for the editors and tests.

// A separator found in the text, before quotes and the end-of-text rule are applied.
struct OperatorCandidate {
    FilterTextRange range;
    bool isWord = false;
};

// Separator candidates: "||" anywhere, or the word "or"/"and" in any letter case between
// characters that are not word characters (Unicode letters, marks and decimal digits, "_" and
// "."), searched left to right without overlaps.
QList<OperatorCandidate> fieldOperatorCandidates(QStringView text);
FilterQuotedSpans quotedSpans(QStringView text);
// Candidates outside quotes, without a word that ends the text (the user is still typing it).
QList<FilterTextRange> operatorMatches(QStringView text);
FilterFieldOperator classifyOperatorToken(QStringView token);
// The value inside a piece that begins with a double quote; nothing when text follows the
// closing quote.
std::optional<QString> unquoteFieldValue(QStringView piece);

} // namespace FilterParse
