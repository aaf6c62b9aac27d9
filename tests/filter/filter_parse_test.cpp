/*
 * Pins down how the text of a filter field is read and edited. The first tests cover splitting
 * into values and operators, including quotes, escapes and letters beyond ASCII, and check the
 * separator scan against a regular expression on random text. Number parsing and the field kind
 * names follow. The last tests cover the editor side, where separators and escape marks are ranges
 * that get rewritten or that the caret crosses in one step. Positions and lengths count UTF-16
 * code units throughout.
 */
#include "filter/FilterParse.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace FilterParse;

namespace {

// Short names keep the tables narrow. None is an empty optional, not an operator, and stands for a
// field whose values are not joined by a single one.
constexpr auto Or = FilterFieldOperator::Or;
constexpr auto And = FilterFieldOperator::And;
constexpr std::optional<FilterFieldOperator> None;

// Test texts spell a double quote as ' and a backslash as ~ so that tables stay readable.
QString spelled(const char *text)
{
    // The replacement applies to the whole text, so a literal apostrophe or tilde cannot appear in
    // a spelled test text.
    QString result = QString::fromUtf8(text);
    result.replace(u'\'', u'"');
    result.replace(u'~', u'\\');
    return result;
}

QList<QString> spelledList(std::initializer_list<const char *> values)
{
    QList<QString> result;
    for (const char *value : values)
        result.append(spelled(value));
    return result;
}

} // namespace

// A trailing word operator counts only once whitespace follows it: "error and" is one value, while
// "error and " is the value error with a dangling and. The symbol || needs no space, so "a||"
// dangles at once. A quote opens a quoted value only at the start of a value, and text directly
// after the closing quote makes the whole token literal, quotes included.
TEST(FilterParseValues, SplitsQuotesAndSeparators)
{
    struct Case {
        const char *text;
        QList<QString> values;
        std::optional<FilterFieldOperator> fieldOperator;
        // Set when no value follows the last separator. In "a or b and " the operator stays Or and
        // the dangling one is And, without the field counting as mixed.
        std::optional<FilterFieldOperator> dangling;
        // When true, fieldOperator is empty, since neither operator speaks for the whole field;
        // the values are still split.
        bool mixed;
    };
    const Case cases[] = {
        {"", {}, None, None, false},
        {"   ", {}, None, None, false},
        {"com.apple.wifi or com.apple.WiFiManager",
            spelledList({"com.apple.wifi", "com.apple.WiFiManager"}), Or, None, false},
        {"a||b||c", spelledList({"a", "b", "c"}), Or, None, false},
        {"a OR b", spelledList({"a", "b"}), Or, None, false},
        {"a AND b", spelledList({"a", "b"}), And, None, false},
        {"foo or bar and baz", spelledList({"foo", "bar", "baz"}), None, None, true},
        {"error and", spelledList({"error and"}), None, None, false},
        {"error and ", spelledList({"error"}), And, And, false},
        {"a or b and ", spelledList({"a", "b"}), Or, And, false},
        {"a ||", spelledList({"a"}), Or, Or, false},
        {"a||", spelledList({"a"}), Or, Or, false},
        {"or ", {}, Or, Or, false},
        {"a,or,b", spelledList({"a,", ",b"}), Or, None, false},
        {"(x)and(y)", spelledList({"(x)", "(y)"}), And, None, false},
        {"orange candor x.or.y or_1 AND2", spelledList({"orange candor x.or.y or_1 AND2"}), None,
            None, false},
        {"a|||b", spelledList({"a", "|b"}), Or, None, false},
        {"a or or b", spelledList({"a", "b"}), Or, None, false},
        {"'x or y'", spelledList({"x or y"}), None, None, false},
        {"'a~'b' or c", spelledList({"a'b", "c"}), Or, None, false},
        {"'a~~' or 'b~c'", spelledList({"a~", "b~c"}), Or, None, false},
        {"'ab'cd", spelledList({"'ab'cd"}), None, None, false},
        {"'unclosed or x", spelledList({"unclosed or x"}), None, None, false},
        {"a 'b or c", spelledList({"a 'b or c"}), None, None, false},
        {"ab'c or d'", spelledList({"ab'c or d'"}), None, None, false},
        {"''", {}, None, None, false},
        {"'", {}, None, None, false},
        {"'' or x", spelledList({"x"}), Or, None, false},
        {" '  padded  ' ", spelledList({"  padded  "}), None, None, false},
        {"'x~", spelledList({"x~"}), None, None, false},
        {"a or b\n", spelledList({"a", "b"}), Or, None, false},
        {"a or\tb", spelledList({"a", "b"}), Or, None, false},
        {"a or\n", spelledList({"a"}), Or, Or, false},
        // Words with letters beyond ASCII stay whole.
        {"señor x", spelledList({"señor x"}), None, None, false},
        {"Ñandú", spelledList({"Ñandú"}), None, None, false},
        {"café or thé", spelledList({"café", "thé"}), Or, None, false},
        {"cafe\u0301or", spelledList({"cafe\u0301or"}), None, None, false}, // combining mark
        {"٣or٤", spelledList({"٣or٤"}), None, None, false}, // Arabic-Indic digits
        {"𝐀or𝐁", spelledList({"𝐀or𝐁"}), None, None, false}, // letters beyond the BMP
        {"😀 or 😀", spelledList({"😀", "😀"}), Or, None, false},
        {"😀or😀", spelledList({"😀", "😀"}), Or, None, false}, // an emoji is no letter
        {"x—and—y", spelledList({"x—", "—y"}), And, None, false},
    };
    for (const Case &c : cases) {
        const FilterFieldParse parse = parseFieldValues(spelled(c.text));
        EXPECT_EQ(parse.values, c.values) << c.text;
        EXPECT_EQ(parse.fieldOperator, c.fieldOperator) << c.text;
        EXPECT_EQ(parse.danglingOperator, c.dangling) << c.text;
        EXPECT_EQ(parse.hasMixedOperators, c.mixed) << c.text;
    }
}

// On ASCII text the separator scan must find exactly what the documented pattern finds.
TEST(FilterParseValues, CandidatesMatchThePatternOnAsciiText)
{
    // The lookarounds keep or and and from matching inside words, and also next to an underscore
    // or a dot, so x.or.y holds no separator.
    const QRegularExpression pattern(R"(\|\||(?i)(?<![A-Za-z0-9_.])(?:or|and)(?![A-Za-z0-9_.]))");
    ASSERT_TRUE(pattern.isValid());
    // Made mostly of the letters of or and and in both cases, plus the bar and the characters that
    // block a match, so that short random strings often hit or just miss a separator.
    const QString alphabet = QStringLiteral("orandORAND|_. x1\"\\,");
    QRandomGenerator random(7);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        // Lengths run from 0 to 13, so the empty text is tried too.
        for (int n = random.bounded(14); n > 0; --n)
            text += alphabet[random.bounded(int(alphabet.size()))];
        QList<FilterTextRange> expected;
        for (auto it = pattern.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            expected.append({match.capturedStart(), match.capturedLength()});
        }
        // The pattern knows nothing of quotes although the alphabet contains them, so candidates
        // inside quoted spans must be found as well; leaving them out is not this scan's job.
        QList<FilterTextRange> found;
        for (const OperatorCandidate &candidate : fieldOperatorCandidates(text))
            found.append(candidate.range);
        ASSERT_EQ(found, expected) << text.toStdString();
    }
}

// Ranges are start and length, and a span includes its quotes: 'a~'b' is six units long with its
// escape mark at 2. A backslash is a mark only before a quote, before another backslash or at the
// end of an unclosed span; before x it is plain text. An unclosed quote spans to the end of the
// text.
TEST(FilterParseValues, QuotedSpansAndEscapeMarks)
{
    struct Case {
        const char *text;
        QList<FilterTextRange> spans;
        QList<FilterTextRange> marks;
    };
    const Case cases[] = {
        {"a~b", {}, {}},
        {"'a~'b'", {{0, 6}}, {{2, 1}}},
        {"'a~~'", {{0, 5}}, {{2, 1}}},
        {"'a~x'", {{0, 5}}, {}},
        {"'a~", {{0, 3}}, {{2, 1}}},
        {"x'a' 'b", {{1, 3}, {5, 2}}, {}},
    };
    for (const Case &c : cases) {
        const FilterQuotedSpans spans = quotedSpans(spelled(c.text));
        EXPECT_EQ(spans.spans, c.spans) << c.text;
        EXPECT_EQ(spans.escapeMarks, c.marks) << c.text;
    }
}

// The range is that of quint64, and one above its maximum gives nullopt instead of wrapping. A
// minus sign is accepted for zero only. Hexadecimal needs both allowHex and the 0x prefix, so ff
// fails either way, and surrounding whitespace is ignored while inner whitespace is not.
TEST(FilterParseNumbers, UnsignedDecimalOrHexadecimal)
{
    struct Case {
        const char *text;
        bool allowHex;
        std::optional<quint64> value;
    };
    const Case cases[] = {
        {"18446744073709551615", false, 18446744073709551615ull},
        {"18446744073709551616", false, std::nullopt},
        {"99999999999999999999", false, std::nullopt},
        {"+7", false, 7},
        {"-7", false, std::nullopt},
        {"-0", false, 0},
        {"-000", false, 0},
        {" 42 ", false, 42},
        {"\t42\n", false, 42},
        {"4 2", false, std::nullopt},
        {"", false, std::nullopt},
        {"  ", false, std::nullopt},
        {"+", false, std::nullopt},
        {"0x1F", false, std::nullopt},
        {"0x1F", true, 31},
        {"0XfF", true, 255},
        {"0x", true, std::nullopt},
        {"0x+1f", true, 31},
        {"0xffffffffffffffff", true, 18446744073709551615ull},
        {"0x10000000000000000", true, std::nullopt},
        {"ff", true, std::nullopt},
        {"ff", false, std::nullopt},
        {"12", true, 12},
        {"٤٢", false, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseNumericFieldValue(QString::fromUtf8(c.text), c.allowHex), c.value)
            << c.text << " hex " << c.allowHex;
}

// Fixes the names and their order, so inserting or moving a kind fails here. Names are matched by
// exact case, and message is the only kind that allows and.
TEST(FilterParseFieldKinds, NamesAndAnd)
{
    QStringList names;
    for (FilterFieldKind kind : allFilterFieldKinds) {
        names << rawValue(kind);
        EXPECT_EQ(filterFieldKindFromRawValue(rawValue(kind)), kind);
        EXPECT_EQ(allowsAnd(kind), kind == FilterFieldKind::Message);
    }
    EXPECT_EQ(names,
        QStringList({"message", "subsystem", "process", "category", "library", "pid", "threadID",
            "activityID", "logLevels"}));
    EXPECT_EQ(filterFieldKindFromRawValue(u"Message"), std::nullopt);
}

TEST(FilterParseEditing, RangesOfSeparatorsAndEscapes)
{
    const QString text = spelled("a or 'b~'c' || d and");
    EXPECT_EQ(operatorRanges(text), (QList<FilterTextRange>{{2, 2}, {12, 2}}));
    // The atomic ranges add the escape mark at 7 to the two separators. The final and is in
    // neither list, because no space follows it yet.
    EXPECT_EQ(atomicTokenRanges(text), (QList<FilterTextRange>{{2, 2}, {7, 1}, {12, 2}}));
    // Ranges count UTF-16 code units: the emoji takes two.
    EXPECT_EQ(operatorRanges(u"😀 or x"), (QList<FilterTextRange>{{3, 2}}));
}

// Only separators are rewritten: a quoted 'a||b' stays as it is, and a final || becomes or without
// a space added after it. Each tight || grows from two to four units, so a caret at 7, the end of
// "a||b||c", moves to 11. Carets outside the text are clamped, 9 in "x" to 1 and -3 to 0.
TEST(FilterParseEditing, NormalizeRewritesSeparatorsAndKeepsTheCaret)
{
    struct Case {
        const char *text;
        qsizetype caret;
        const char *expectedText;
        qsizetype expectedCaret;
    };
    const Case cases[] = {
        {"a||b", 4, "a or b", 6},
        {"a||b", 3, "a or b", 4}, // caret right after the separator, before the next value
        {"a||b", 2, "a or b", 4}, // inside the separator: to the end of the new word
        {"a||b", 1, "a or b", 2}, // before the separator
        {"a||b", 0, "a or b", 0},
        {"x OR y", 6, "x or y", 6},
        {"x or y", 2, "x or y", 2},
        {"x AnD y", 7, "x and y", 7},
        {"a || b || c", 11, "a or b or c", 11},
        {"a||b||c", 7, "a or b or c", 11},
        {"a ||", 4, "a or", 4},
        {"'a||b' || c", 11, "'a||b' or c", 11},
        {"x", 9, "x", 1},
        {"x", -3, "x", 0},
        {"😀||x", 5, "😀 or x", 7},
    };
    for (const Case &c : cases) {
        const FilterNormalizedText result = normalizeFieldOperators(spelled(c.text), c.caret);
        EXPECT_EQ(result.text, spelled(c.expectedText)) << c.text << " @" << c.caret;
        EXPECT_EQ(result.caret, c.expectedCaret) << c.text << " @" << c.caret;
    }
}

// A step that meets a separator jumps over it with the spaces around it: in "a or b" a step right
// from 1 lands on 5, and one left from 5 returns to 1. From inside, at 3, the caret leaves on the
// side it is heading for. Results stay within the text, even for a caret that starts outside it.
TEST(FilterParseEditing, CaretCrossesSeparatorsInOneStep)
{
    struct Case {
        const char *text;
        qsizetype caret;
        qsizetype delta;
        qsizetype expected;
    };
    const Case cases[] = {
        {"a or b", 1, 1, 5},
        {"a or b", 5, -1, 1},
        {"a or b", 3, 1, 5},
        {"a or b", 3, -1, 1},
        {"a or b", 0, 1, 1},
        {"a or b", 6, -1, 5},
        {"ab", 1, 1, 2},
        {"ab", 2, 1, 2},
        {"ab", 0, -1, 0},
        {"ab", 7, 0, 2},
        {"a\tor\u00a0b", 1, 1, 5}, // tabs and other space separators widen the step
        {"a\nor b", 1, 1, 2}, // a line break does not
        {"'x~'y'", 2, 1, 3}, // escape marks are crossed too
        {"'x~'y'", 3, -1, 2},
        {"a||b", 1, 1, 3},
        {"a||b", 4, -1, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(caretPositionSkippingOperators(c.caret, c.delta, spelled(c.text)), c.expected)
            << c.text << " @" << c.caret << " by " << c.delta;
}
