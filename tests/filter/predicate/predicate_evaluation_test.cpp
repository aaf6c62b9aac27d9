/*
 * Runs predicate strings through parsing, evaluation, inspection and text folding, and checks the
 * outcome against expected results. The evaluation table parses its strings against the key table
 * from keys() and applies them to a record whose slots were filled through the same table, so the
 * two have to agree on size and slot numbers. The parse failure table stops at parsing and looks
 * at the reason given. The robustness tests cover deep nesting, long OR chains and regular
 * expressions that run out of steps, where a result can stay undecided. The folding tests mostly
 * call the text helpers directly.
 */
#include "filter/predicate/NSPredicateFormatCatcher.h"
#include "filter/predicate/TextFolding.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The table is built on the first call and then shared, so predicates are parsed and records are
// filled against one and the same set of slots. A record made for a different table would put its
// values under the wrong keys.
const PredicateKeyTable &keys()
{
    // Being listed here only makes a key known; it gives it no value. activityIdentifier is listed
    // but sampleEntry() does not set it, while the unknownKey case uses a name that is not listed
    // at all. The missing-key cases need both situations, so setting the first or adding the
    // second would change what they test.
    static const PredicateKeyTable table(
        {"subsystem", "category", "eventMessage", "processImagePath", "messageType", "processID",
            "threadID", "activityIdentifier", "volatile", "traceIdentifier", "ratio", "empty"});
    return table;
}

// One entry with a bit of everything: mixed case, diacritics, quotes, a backslash, a curly
// apostrophe, a number above the int64 range, and no activity ID.
PredicateValueRecord sampleEntry()
{
    // The record is sized from the table because slotForKey() results index into it. A slot that
    // is not set below counts as missing, which is different from zero or empty text:
    // "activityIdentifier == 0" is expected to be false.
    PredicateValueRecord r(keys().size());
    r.setText(keys().slotForKey(u"subsystem"), QStringLiteral("com.apple.Network"));
    r.setText(keys().slotForKey(u"category"), QStringLiteral("Connection"));
    r.setText(keys().slotForKey(u"eventMessage"),
        QStringLiteral("Café résumé: Couldn’t connect to \"edge\" at C:\\temp"));
    // The path has several components and no extension, so lastPathComponent gives "WebKit" while
    // the pathExtension case finds nothing that equals "".
    r.setText(keys().slotForKey(u"processImagePath"), QStringLiteral("/usr/libexec/Safari/WebKit"));
    r.setText(keys().slotForKey(u"messageType"), QStringLiteral("Error"));
    r.setInt(keys().slotForKey(u"processID"), 42);
    // As a signed 64-bit value, -1 has the same bits as the unsigned maximum stored in
    // traceIdentifier below. The cases compare each of the two with the other's literal and expect
    // false, which fails if a comparison simply casts one type to the other.
    r.setInt(keys().slotForKey(u"threadID"), -1);
    r.setBool(keys().slotForKey(u"volatile"), true);
    r.setUInt(keys().slotForKey(u"traceIdentifier"), 18446744073709551615ULL);
    // 2.5 has an exact binary form, so "ratio == 2.5" can be expected to hold without a tolerance.
    r.setDouble(keys().slotForKey(u"ratio"), 2.5);
    // A null QString is still a value once it is set: the key is present, and the
    // emptyTextEqualsEmpty case expects it to equal "".
    r.setText(keys().slotForKey(u"empty"), QString());
    return r;
}

// The table fills this with designated initialisers, which C++ requires in declaration order, so
// moving a member breaks the rows below.
struct EvalCase {
    // This becomes the last part of the test's name, so it has to be unique within the table and
    // use only letters, digits and underscores.
    const char *name;
    // The text is UTF-8 and has already lost one level of escaping to the C++ compiler. For
    // example, C:\\\\temp in the source is C:\\temp here, and the predicate parser reduces that to
    // C:\temp.
    const char *predicate;
    // False covers both "decided false" and "could not be evaluated", because evaluatePredicate()
    // returns a plain bool. That is why a comparison with $name and its negation are both expected
    // to be false.
    bool expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EvalCase. Without it, a failing case would be printed as raw bytes or pointer values instead of
// its name.
void PrintTo(const EvalCase &value, std::ostream *out)
{
    *out << value.name;
}

// The fixture holds no state; it only ties the parameter type to the suite name used by TEST_P and
// the table.
class PredicateEvaluation : public ::testing::TestWithParam<EvalCase> { };

// Each row goes through the full path from text to result: parse with the key table, build a fresh
// record, evaluate, compare. Nothing is carried over from one row to the next.
TEST_P(PredicateEvaluation, MatchesTheSampleEntryAsExpected)
{
    const EvalCase c = GetParam();
    QString message;
    // The key table is passed at parse time, and the record evaluated below is built from the same
    // table. A key that is not in it is no parse error: the unknownKey row has to get past the
    // assertion below and then evaluate to false.
    const auto p = NSPredicateFormatCatcher::predicateWithFormat(
        QString::fromUtf8(c.predicate), &message, &keys());
    // This has to be an ASSERT, since p is dereferenced below and an empty optional must not be.
    // It also separates a row that no longer parses from one that gives the wrong answer.
    ASSERT_TRUE(p.has_value()) << c.predicate << " -> " << message.toStdString();
    const PredicateValueRecord entry = sampleEntry();
    EXPECT_EQ(NSPredicateFormatCatcher::evaluatePredicate(*p, entry), c.expected) << c.predicate;
}

// Some rows only make sense in pairs. 18446744073709551615.0 rounds to 2^64 as a double, so the
// stored 2^64 - 1 must be unequal to it and below 2^64; converting the integer to double first
// would break both. A missing key makes its comparison false, so NOT turns it into true, whereas a
// variable leaves the result undecided and NOT does not help. For precedence, T OR F AND F is T OR
// (F AND F), which is true, but (T OR F) AND F is false.
INSTANTIATE_TEST_SUITE_P(Table, PredicateEvaluation,
    ::testing::Values(
        // constants and keyword case
        EvalCase{.name = "truePredicate", .predicate = "TRUEPREDICATE", .expected = true},
        EvalCase{
            .name = "falsePredicateLowerCase", .predicate = "falsepredicate", .expected = false},
        EvalCase{.name = "mixedCaseKeywords",
            .predicate = "TruePredicate AND NOT FALSEPREDICATE",
            .expected = true},
        // equality and its modifiers
        EvalCase{
            .name = "equal", .predicate = "subsystem == \"com.apple.Network\"", .expected = true},
        EvalCase{.name = "singleEqualsKeepsCase",
            .predicate = "subsystem = \"com.apple.network\"",
            .expected = false},
        EvalCase{.name = "equalIgnoringCase",
            .predicate = "subsystem ==[c] \"COM.APPLE.NETWORK\"",
            .expected = true},
        EvalCase{.name = "equalIgnoringCaseAndDiacritics",
            .predicate = "subsystem ==[cd] \"cöm.äpple.nëtwork\"",
            .expected = true},
        EvalCase{.name = "equalIgnoringDiacritics",
            .predicate = "subsystem ==[d] \"cöm.äpple.Nëtwork\"",
            .expected = true},
        EvalCase{.name = "equalIgnoringDiacriticsKeepsCase",
            .predicate = "subsystem ==[d] \"com.apple.network\"",
            .expected = false},
        EvalCase{.name = "notEqual", .predicate = "subsystem != \"x\"", .expected = true},
        EvalCase{.name = "angleNotEqualOnEqualText",
            .predicate = "subsystem <> \"com.apple.Network\"",
            .expected = false},
        EvalCase{.name = "notEqualIgnoringCase",
            .predicate = "subsystem !=[c] \"COM.apple.network\"",
            .expected = false},
        // text operators
        EvalCase{.name = "contains", .predicate = "subsystem CONTAINS \"apple\"", .expected = true},
        EvalCase{.name = "containsKeepsCase",
            .predicate = "subsystem contains \"APPLE\"",
            .expected = false},
        EvalCase{.name = "containsIgnoringCase",
            .predicate = "subsystem CONTAINS[c] \"APPLE\"",
            .expected = true},
        EvalCase{.name = "containsIgnoringDiacritics",
            .predicate = "eventMessage CONTAINS[d] \"Cafe resume\"",
            .expected = true},
        EvalCase{.name = "containsIgnoringCaseKeepsDiacritics",
            .predicate = "eventMessage CONTAINS[c] \"cafe\"",
            .expected = false},
        EvalCase{.name = "containsIgnoringCaseAndDiacritics",
            .predicate = "eventMessage CONTAINS[cd] \"CAFE RESUME\"",
            .expected = true},
        EvalCase{.name = "containsCurlyApostrophe",
            .predicate = "eventMessage CONTAINS \"Couldn’t\"",
            .expected = true},
        EvalCase{.name = "containsUnicodeEscape",
            .predicate = "eventMessage CONTAINS \"Couldn\\u2019t\"",
            .expected = true},
        EvalCase{.name = "straightApostropheIsNotCurly",
            .predicate = "eventMessage CONTAINS \"Couldn't\"",
            .expected = false},
        EvalCase{.name = "containsEscapedQuotes",
            .predicate = "eventMessage CONTAINS \"\\\"edge\\\"\"",
            .expected = true},
        EvalCase{.name = "singleQuotedText",
            .predicate = "eventMessage CONTAINS 'to \"edge\"'",
            .expected = true},
        EvalCase{.name = "endsWithEscapedBackslash",
            .predicate = "eventMessage ENDSWITH \"C:\\\\temp\"",
            .expected = true},
        EvalCase{.name = "containsEmptyText",
            .predicate = "eventMessage CONTAINS \"\"",
            .expected = false},
        EvalCase{
            .name = "beginsWith", .predicate = "subsystem BEGINSWITH \"com.\"", .expected = true},
        EvalCase{.name = "beginsWithIgnoringCase",
            .predicate = "subsystem BEGINSWITH[c] \"COM.APPLE\"",
            .expected = true},
        EvalCase{
            .name = "endsWith", .predicate = "subsystem ENDSWITH \"Network\"", .expected = true},
        EvalCase{
            .name = "endsWithEmptyText", .predicate = "subsystem ENDSWITH \"\"", .expected = false},
        EvalCase{.name = "likeWildcards",
            .predicate = "subsystem LIKE \"com.*.Net?ork\"",
            .expected = true},
        EvalCase{.name = "likePrefix", .predicate = "subsystem LIKE \"com.*\"", .expected = true},
        EvalCase{
            .name = "likeWholeText", .predicate = "subsystem LIKE \"apple*\"", .expected = false},
        EvalCase{.name = "likeIgnoringCase",
            .predicate = "subsystem LIKE[c] \"COM.APPLE.*\"",
            .expected = true},
        EvalCase{.name = "likeEscapedStar",
            .predicate = "category LIKE \"Conn\\\\*\"",
            .expected = false},
        EvalCase{.name = "matchesEscapedDots",
            .predicate = "subsystem MATCHES \"com\\\\.apple\\\\..*\"",
            .expected = true},
        EvalCase{.name = "matchesWholeText",
            .predicate = "subsystem MATCHES \"apple\"",
            .expected = false},
        EvalCase{.name = "matchesKeepsCase",
            .predicate = "subsystem MATCHES \"com\\.apple\\.network\"",
            .expected = false},
        EvalCase{.name = "matchesIgnoringCase",
            .predicate = "subsystem MATCHES[c] \"com\\.apple\\.network\"",
            .expected = true},
        EvalCase{.name = "matchesAlternationWholeText",
            .predicate = "category MATCHES \"Conn|x\"",
            .expected = false},
        EvalCase{.name = "matchesIgnoringDiacritics",
            .predicate = "eventMessage MATCHES[d] \"Cafe.*\"",
            .expected = true},
        // numbers: exact across int64, uint64 and double
        EvalCase{.name = "intEqual", .predicate = "processID == 42", .expected = true},
        EvalCase{
            .name = "intEqualsWholeDouble", .predicate = "processID == 42.0", .expected = true},
        EvalCase{
            .name = "intNotEqualFraction", .predicate = "processID == 42.5", .expected = false},
        EvalCase{.name = "intBelowFraction", .predicate = "processID < 42.5", .expected = true},
        EvalCase{.name = "intAboveFraction", .predicate = "processID > 41.999", .expected = true},
        EvalCase{.name = "greaterOrEqual", .predicate = "processID >= 42", .expected = true},
        EvalCase{.name = "greaterOrEqualArrow", .predicate = "processID => 43", .expected = false},
        EvalCase{.name = "lessOrEqualArrow", .predicate = "processID =< 42", .expected = true},
        EvalCase{.name = "hexNumber", .predicate = "processID == 0x2A", .expected = true},
        EvalCase{.name = "numberIsNotText", .predicate = "processID == \"42\"", .expected = false},
        EvalCase{
            .name = "numberNotEqualText", .predicate = "processID != \"42\"", .expected = true},
        EvalCase{.name = "negative", .predicate = "threadID == -1", .expected = true},
        EvalCase{.name = "negativeIsNotMaxUnsigned",
            .predicate = "threadID == 18446744073709551615",
            .expected = false},
        EvalCase{.name = "maxUnsigned",
            .predicate = "traceIdentifier == 18446744073709551615",
            .expected = true},
        EvalCase{.name = "maxUnsignedIsNotNegative",
            .predicate = "traceIdentifier == -1",
            .expected = false},
        EvalCase{.name = "unsignedAboveMaxSigned",
            .predicate = "traceIdentifier > 9223372036854775807",
            .expected = true},
        EvalCase{.name = "maxUnsignedIsNotRoundedDouble",
            .predicate = "traceIdentifier == 18446744073709551615.0",
            .expected = false},
        EvalCase{.name = "maxUnsignedBelowTwoToThe64",
            .predicate = "traceIdentifier < 18446744073709551616.0",
            .expected = true},
        EvalCase{.name = "doubleEqual", .predicate = "ratio == 2.5", .expected = true},
        EvalCase{.name = "doubleAboveInt", .predicate = "ratio > 2", .expected = true},
        EvalCase{.name = "doubleBetween", .predicate = "ratio BETWEEN {2, 3}", .expected = true},
        EvalCase{
            .name = "betweenOutside", .predicate = "processID BETWEEN {43, 50}", .expected = false},
        EvalCase{.name = "betweenInclusive",
            .predicate = "processID BETWEEN {42, 42}",
            .expected = true},
        EvalCase{.name = "boolYes", .predicate = "volatile == YES", .expected = true},
        EvalCase{.name = "boolOne", .predicate = "volatile == 1", .expected = true},
        EvalCase{.name = "boolFalse", .predicate = "volatile == false", .expected = false},
        // IN
        EvalCase{.name = "inList", .predicate = "processID IN {1, 42, 7}", .expected = true},
        EvalCase{.name = "notInList", .predicate = "processID IN {1, 7}", .expected = false},
        EvalCase{.name = "inListIgnoringCase",
            .predicate = "messageType IN[c] {\"error\", \"fault\"}",
            .expected = true},
        EvalCase{.name = "inListKeepsCase",
            .predicate = "messageType IN {\"error\", \"fault\"}",
            .expected = false},
        EvalCase{.name = "inText", .predicate = "\"apple\" IN subsystem", .expected = true},
        EvalCase{.name = "lastPathComponentWithoutSlash",
            .predicate = "\"Network\" == subsystem.lastPathComponent",
            .expected = false},
        // missing keys: false whatever the operator, and NOT inverts
        EvalCase{.name = "missingEqual", .predicate = "activityIdentifier == 0", .expected = false},
        EvalCase{
            .name = "missingNotEqual", .predicate = "activityIdentifier != 0", .expected = false},
        EvalCase{
            .name = "notMissing", .predicate = "NOT activityIdentifier == 0", .expected = true},
        EvalCase{
            .name = "missingIsNotNil", .predicate = "activityIdentifier == nil", .expected = false},
        EvalCase{.name = "unknownKey", .predicate = "unknownKey CONTAINS \"a\"", .expected = false},
        EvalCase{.name = "presentNotNil", .predicate = "processID != nil", .expected = true},
        EvalCase{.name = "emptyTextEqualsEmpty", .predicate = "empty == \"\"", .expected = true},
        // key paths
        EvalCase{.name = "lastPathComponent",
            .predicate = "processImagePath.lastPathComponent == \"WebKit\"",
            .expected = true},
        EvalCase{.name = "lastPathComponentIgnoringCase",
            .predicate = "processImagePath.lastPathComponent ==[c] \"webkit\"",
            .expected = true},
        EvalCase{.name = "selfKeyPath",
            .predicate = "SELF.processImagePath.lastPathComponent BEGINSWITH \"Web\"",
            .expected = true},
        EvalCase{.name = "emptyPathExtension",
            .predicate = "processImagePath.pathExtension == \"\"",
            .expected = false},
        EvalCase{.name = "keyPathOnNumber",
            .predicate = "processID.lastPathComponent == 42",
            .expected = false},
        EvalCase{
            .name = "hashEscapedKey", .predicate = "#category == \"Connection\"", .expected = true},
        // precedence: NOT > AND > OR
        EvalCase{.name = "andBeforeOr",
            .predicate = "TRUEPREDICATE OR FALSEPREDICATE AND FALSEPREDICATE",
            .expected = true},
        EvalCase{.name = "parenthesesFirst",
            .predicate = "(TRUEPREDICATE OR FALSEPREDICATE) AND FALSEPREDICATE",
            .expected = false},
        EvalCase{.name = "notBeforeAnd",
            .predicate = "NOT FALSEPREDICATE AND FALSEPREDICATE",
            .expected = false},
        EvalCase{.name = "notOfGroup",
            .predicate = "NOT (FALSEPREDICATE AND FALSEPREDICATE)",
            .expected = true},
        EvalCase{.name = "symbolNotAndOr",
            .predicate = "!(processID == 42) || subsystem == \"x\"",
            .expected = false},
        EvalCase{.name = "symbolAnd",
            .predicate = "processID == 42 && category == \"Connection\"",
            .expected = true},
        EvalCase{.name = "lowerCaseOrChain",
            .predicate = "processID == 1 or processID == 2 or processID == 42",
            .expected = true},
        // constants on both sides, keys on the right
        EvalCase{.name = "constantsEqual", .predicate = "1 == 1", .expected = true},
        EvalCase{
            .name = "constantsIgnoringCase", .predicate = "\"a\" ==[c] \"A\"", .expected = true},
        EvalCase{.name = "keyOnTheRight", .predicate = "42 == processID", .expected = true},
        // variables and subqueries parse but cannot be evaluated
        EvalCase{.name = "variable", .predicate = "subsystem == $name", .expected = false},
        EvalCase{.name = "notVariable", .predicate = "NOT subsystem == $name", .expected = false},
        EvalCase{
            .name = "subquery", .predicate = "SUBQUERY(x, $x, $x == 1) == 1", .expected = false}),
    [](const auto &info) { return std::string(info.param.name); });

// These rows also use designated initialisers, so the members have to keep this order.
struct FailCase {
    const char *name;
    // The strings are meant to fail while being parsed, not while being evaluated; no record is
    // involved in this suite.
    const char *predicate;
    const char *mentions; // part of the reason
};

// As with EvalCase, GoogleTest picks this overload by the argument's type and namespace, so that a
// failure shows the case name.
void PrintTo(const FailCase &value, std::ostream *out)
{
    *out << value.name;
}

// A separate suite is needed because the parameter type differs: these rows expect a reason, not a
// truth value.
class PredicateParseFailure : public ::testing::TestWithParam<FailCase> { };

// Checks both halves of the failure contract: no predicate comes back, and the message explains
// why. Comparing only a part of the message leaves its wording and any position details free to
// change.
TEST_P(PredicateParseFailure, GivesNoPredicateAndAMessage)
{
    const FailCase c = GetParam();
    QString message;
    // No key table is given here, so these errors have to be found from the text alone, without
    // knowing which keys exist.
    const auto p
        = NSPredicateFormatCatcher::predicateWithFormat(QString::fromUtf8(c.predicate), &message);
    // EXPECT is enough here, because p is not dereferenced and the message is still worth checking
    // when the string parses by mistake.
    EXPECT_FALSE(p.has_value()) << c.predicate;
    EXPECT_FALSE(message.isEmpty());
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.mentions))) << message.toStdString();
}

// The fragments pin down where parsing gives up. "subsystem ==== 1" has to be read as "=="
// followed by something that is not a value, and "subsystem == 1 2" is complete after the 1, so
// the complaint has to name the leftover "2". The pattern a)|(b has to be rejected as it stands:
// wrapped in a group to match the whole text it would read (?:a)|(b), which compiles and means
// something else.
INSTANTIATE_TEST_SUITE_P(Table, PredicateParseFailure,
    ::testing::Values(
        FailCase{.name = "empty", .predicate = "", .mentions = "expected a predicate"},
        FailCase{.name = "missingValue",
            .predicate = "subsystem ==",
            .mentions = "expected a value after \"==\""},
        FailCase{.name = "missingOperator",
            .predicate = "subsystem",
            .mentions = "expected a comparison operator"},
        FailCase{.name = "unclosedParenthesis",
            .predicate = "(subsystem == 1",
            .mentions = "expected \")\""},
        FailCase{.name = "strayParenthesis",
            .predicate = "subsystem == 1)",
            .mentions = "unexpected \")\""},
        FailCase{
            .name = "unclosedQuote", .predicate = "subsystem == \"open", .mentions = "not closed"},
        FailCase{.name = "formatSpecifier",
            .predicate = "subsystem == %@",
            .mentions = "format specifiers"},
        FailCase{.name = "doubledOperator",
            .predicate = "subsystem ==== 1",
            .mentions = "expected a value"},
        FailCase{.name = "trailingValue",
            .predicate = "subsystem == 1 2",
            .mentions = "unexpected \"2\""},
        FailCase{.name = "danglingAnd",
            .predicate = "subsystem == 1 AND",
            .mentions = "expected a predicate"},
        FailCase{.name = "unknownModifier",
            .predicate = "subsystem CONTAINS[x] \"a\"",
            .mentions = "unknown comparison modifier"},
        FailCase{.name = "function",
            .predicate = "lowercase(subsystem) == \"a\"",
            .mentions = "functions"},
        FailCase{.name = "functionKeyword",
            .predicate = "FUNCTION(subsystem, 'x') == 1",
            .mentions = "functions"},
        FailCase{.name = "arithmeticOnTheLeft",
            .predicate = "processID + 1 == 2",
            .mentions = "arithmetic"},
        FailCase{.name = "arithmeticOnTheRight",
            .predicate = "processID == 2 * 3",
            .mentions = "arithmetic"},
        FailCase{.name = "collectionOperator",
            .predicate = "subsystem.@count == 1",
            .mentions = "collection operators"},
        FailCase{.name = "anyAggregate",
            .predicate = "ANY subsystem == \"a\"",
            .mentions = "ANY is not supported"},
        FailCase{.name = "subscript",
            .predicate = "subsystem[FIRST] == \"a\"",
            .mentions = "subscripts"},
        FailCase{.name = "unclosedRegexGroup",
            .predicate = "subsystem MATCHES \"(\"",
            .mentions = "invalid regular expression"},
        FailCase{.name = "unbalancedRegex",
            .predicate = "subsystem MATCHES \"a)|(b\"",
            .mentions = "invalid regular expression"},
        FailCase{.name = "matchesKey",
            .predicate = "subsystem MATCHES category",
            .mentions = "MATCHES needs"},
        FailCase{.name = "betweenOneValue",
            .predicate = "processID BETWEEN 1",
            .mentions = "BETWEEN needs"},
        FailCase{.name = "malformedNumber",
            .predicate = "processID == 18446744073709551616x",
            .mentions = "malformed number"},
        FailCase{
            .name = "hexWithoutDigits", .predicate = "processID == 0x", .mentions = "hex digits"},
        FailCase{.name = "shortUnicodeEscape",
            .predicate = "subsystem == \"\\u12\"",
            .mentions = "four hex digits"},
        FailCase{.name = "singleAmpersand",
            .predicate = "subsystem & category",
            .mentions = "single \"&\""},
        FailCase{.name = "keywordAsKey", .predicate = "AND == 1", .mentions = "keyword"},
        FailCase{.name = "unexpectedCharacter",
            .predicate = "subsystem == ?",
            .mentions = "unexpected character"}),
    [](const auto &info) { return std::string(info.param.name); });

// A parser that descends one call per level would run out of stack on such input and end the whole
// test process. The nesting bound has to turn it into an ordinary parse error.
TEST(PredicateRobustness, DeepNestingIsAnErrorNotACrash)
{
    // The three openers nest through different grammar rules, grouping and the two spellings of
    // negation, so each has to count towards the bound.
    for (const char *open : {"(", "NOT ", "!"}) {
        QString text;
        for (int i = 0; i < 60000; ++i)
            text += QLatin1StringView(open);
        // A complete predicate goes in the middle, so that the text is well formed apart from its
        // depth and the message can be expected to speak of nesting.
        text += QStringLiteral("TRUEPREDICATE");
        // Only the parenthesis has a closing partner. NOT and ! are prefixes, and adding ")" after
        // them would create a second, unrelated error.
        if (QLatin1StringView(open) == QLatin1StringView("("))
            text += QString(60000, u')');
        QString message;
        EXPECT_FALSE(NSPredicateFormatCatcher::predicateWithFormat(text, &message).has_value());
        // The reason is checked too, since a failure alone could come from some other syntax
        // error. Cutting the message to 200 characters keeps the output readable if it quotes a
        // long input.
        EXPECT_TRUE(message.contains(QStringLiteral("nested"))) << message.left(200).toStdString();
    }
    // List braces nest inside a value and not inside a predicate, so they are tried separately.
    // They are left open, which is why only the failure is checked here and not its reason.
    QString aggregates = QStringLiteral("processID IN ") + QString(60000, u'{');
    EXPECT_FALSE(NSPredicateFormatCatcher::predicateWithFormat(aggregates).has_value());
}

// The counterpart to the test above: the bound must not reject input that stays within it.
TEST(PredicateRobustness, NestingWithinTheBoundParses)
{
    // Exactly the maximum is used, so the bound is inclusive: this many parentheses around one
    // comparison must still parse. The depth is read from the constant, and the test follows if
    // the constant changes.
    const int depth = Predicate::maxNestingDepth;
    const QString text
        = QString(depth, u'(') + QStringLiteral("processID == 42") + QString(depth, u')');
    // The message pointer may be null when the caller does not want the reason.
    const auto p = NSPredicateFormatCatcher::predicateWithFormat(text, nullptr, &keys());
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->evaluate(sampleEntry()));
}

// Length must not count as depth. If each OR added a level, this chain would be 99999 levels deep
// and hit the nesting bound; collected into one node, it has a depth of one.
TEST(PredicateRobustness, AnOrOfAHundredThousandValuesParsesFlatAndEvaluates)
{
    QStringList parts;
    // The values run down from 100000 to 1, so the operand that matches, 42, comes at i = 99958.
    // Evaluation has to get past 99958 false operands before it finds the true one.
    for (int i = 0; i < 100000; ++i)
        parts << QStringLiteral("processID == %1").arg(100000 - i);
    const auto p = NSPredicateFormatCatcher::predicateWithFormat(
        parts.join(QStringLiteral(" OR ")), nullptr, &keys());
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->root().kind(), PredicateNode::Kind::Or);
    // All operands have to be direct children of the root; a chain of two-operand nodes would give
    // 2 here.
    EXPECT_EQ(p->root().subpredicates().size(), 100000u);
    EXPECT_TRUE(p->evaluate(sampleEntry()));
}

// A regular expression that backtracks without bound is stopped at the step limit, and the
// result it leaves open is reported, never taken as "no match".
TEST(PredicateRobustness, AMatchTheEngineGivesUpOnIsAnErrorUnlessTheRestDecides)
{
    // On a run of 40 letters, (a|aa)+ can split the run into ones and twos in 165580141 ways, and
    // each fails because no "b" follows. The ".*" branch would match the whole text but is tried
    // only afterwards. It also makes the "b" optional, so the engine cannot refuse the text early
    // for lacking one.
    const QString runaway = QStringLiteral("eventMessage MATCHES \"(a|aa)+b|.*\"");
    // MATCHES has to cover the whole text, and neither \w nor \s accepts the final "!". The engine
    // therefore tries every way of cutting the letters into groups, 2^(n-1) for n letters, before
    // it can say no.
    const QString words = QStringLiteral("eventMessage MATCHES \"(\\w+\\s?)*\"");
    // A row states what decidePredicate() should give for the entry built below. The table relies
    // on the order of these members.
    struct Case {
        QString predicate;
        std::optional<bool> decided; // nothing: undecided
        QString pattern; // named in the message when undecided
    };
    // Operands combine with three outcomes in mind. Undecided AND true stays undecided, and so
    // does NOT undecided; undecided OR true is true, and false AND undecided is false. In the
    // fourth row the pattern is left empty, so only the general wording of the error is checked.
    const Case cases[] = {
        {runaway, std::nullopt, QStringLiteral("(a|aa)+b|.*")},
        {words, std::nullopt, QStringLiteral("(\\w+\\s?)*")},
        {QStringLiteral("NOT (%1)").arg(runaway), std::nullopt, QStringLiteral("(a|aa)+b|.*")},
        {QStringLiteral("%1 AND processID == 42").arg(words), std::nullopt, {}},
        // The other operand decides, whatever the regular expression would have said.
        {QStringLiteral("%1 OR processID == 42").arg(runaway), true, {}},
        {QStringLiteral("processID == 7 AND %1").arg(runaway), false, {}},
        {QStringLiteral("NOT (%1 OR processID == 42)").arg(words), false, {}},
        // Within the limit, an expression is decided as usual; a text without the "b" that
        // the expression needs is refused before any backtracking.
        {QStringLiteral("eventMessage MATCHES \"a+!\""), true, {}},
        {QStringLiteral("eventMessage MATCHES \"(a|aa)+b\""), false, {}},
    };
    // This record is built here instead of using sampleEntry(), because the message has to be the
    // run of letters that sets off the backtracking. Only the keys used by the predicates above
    // are set.
    PredicateValueRecord entry(keys().size());
    // The letters feed the repeated groups, and the "!" at the end makes the expensive attempts
    // fail; without it both patterns would match quickly.
    entry.setText(keys().slotForKey(u"eventMessage"), QString(40, u'a') + u'!');
    // 42 makes "processID == 42" true and "processID == 7" false, which is what lets the other
    // operand decide in some of the rows.
    entry.setInt(keys().slotForKey(u"processID"), 42);
    for (const Case &c : cases) {
        const auto p = NSPredicateFormatCatcher::predicateWithFormat(c.predicate, nullptr, &keys());
        ASSERT_TRUE(p.has_value()) << c.predicate.toStdString();
        // Unlike evaluatePredicate(), this keeps "undecided" apart from false and carries an error
        // text in that case.
        const auto decided = NSPredicateFormatCatcher::decidePredicate(*p, entry);
        // Tests whether the row expects a decision at all, not whether that decision is true; rows
        // that expect false go this way too.
        if (c.decided) {
            ASSERT_TRUE(decided.has_value()) << c.predicate.toStdString();
            EXPECT_EQ(*decided, *c.decided) << c.predicate.toStdString();
        } else {
            // The check has to come before error() is read, because there is no error to read when
            // a value is present. ASSERT ends the test there.
            ASSERT_FALSE(decided.has_value()) << c.predicate.toStdString();
            EXPECT_TRUE(decided.error().contains(u"could not be decided"))
                << c.predicate.toStdString();
            // An empty pattern means that the row does not check which expression is named, so the
            // prefix test is skipped.
            if (!c.pattern.isEmpty()) {
                EXPECT_TRUE(
                    decided.error().startsWith(QStringLiteral("MATCHES \"%1\"").arg(c.pattern)))
                    << decided.error().toStdString();
            }
        }
        // The plain evaluation keeps its rule: whatever is not decided true is false.
        EXPECT_EQ(NSPredicateFormatCatcher::evaluatePredicate(*p, entry), decided.value_or(false))
            << c.predicate.toStdString();
    }
    // Twenty letters cost about a million steps: within the engine's own limit, which lets one
    // entry take tens of milliseconds, but not within ours.
    const auto p = NSPredicateFormatCatcher::predicateWithFormat(words, nullptr, &keys());
    // For 20 letters there are 2^19 = 524288 ways to split the whole run, and about twice that
    // when the shorter attempts are added. This fixes an upper bound for the step limit: raising
    // it past this cost would make the test fail.
    PredicateValueRecord shorter(keys().size());
    shorter.setText(keys().slotForKey(u"eventMessage"), QString(20, u'a') + u'!');
    EXPECT_FALSE(NSPredicateFormatCatcher::decidePredicate(*p, shorter).has_value());
}

TEST(PredicateRobustness, APatternCannotLiftTheStepLimit)
{
    // Limits may only be set at the very start of a pattern, and ours comes first.
    QString message;
    // Placed behind other pattern text, (*LIMIT_MATCH=...) is not a verb the engine accepts, so
    // the pattern fails to compile. The predicate is thus refused when it is parsed and never gets
    // to run with a larger limit.
    EXPECT_FALSE(NSPredicateFormatCatcher::predicateWithFormat(
        QStringLiteral("eventMessage MATCHES \"(*LIMIT_MATCH=1000000000)(a|aa)+b\""), &message,
        &keys()));
    EXPECT_TRUE(message.contains(u"invalid regular expression")) << message.toStdString();
}

// Checks the structure and not the result, for callers that walk a predicate's tree. The single
// predicate is chosen so that comparisons, AND, NOT, a list, a constant predicate and a subquery
// all appear below one OR.
TEST(PredicateInspection, ExposesTheTreeAsWritten)
{
    // No key table is passed, so names such as a, d and e have to survive in the tree without
    // being known keys.
    const auto p = NSPredicateFormatCatcher::predicateWithFormat(
        QStringLiteral("a == 1 OR (b CONTAINS[cd] \"x\" AND NOT c.lastPathComponent == $v) OR "
                       "d IN {1, e} OR FALSEPREDICATE OR SUBQUERY(f, $g, $g == 1) == 1"));
    ASSERT_TRUE(p.has_value());
    const PredicateNode &root = p->root();
    ASSERT_EQ(root.kind(), PredicateNode::Kind::Or);
    // The count is asserted first because the lines below index children 0 to 4. It also shows
    // that the chain is flat and that FALSEPREDICATE is kept as a child, although it cannot change
    // the result of an OR.
    ASSERT_EQ(root.subpredicates().size(), 5u);
    const PredicateNode &first = root.subpredicates()[0];
    EXPECT_EQ(first.kind(), PredicateNode::Kind::Comparison);
    EXPECT_EQ(first.lhs().kind(), PredicateExpression::Kind::KeyPath);
    EXPECT_EQ(first.lhs().keyPath(), QStringLiteral("a"));
    EXPECT_EQ(first.rhs().kind(), PredicateExpression::Kind::Constant);
    // The parenthesised group stays a node of its own, since it is an AND inside an OR. Its NOT
    // covers only the comparison that follows it, so the group has two children: the CONTAINS and
    // the negation.
    const PredicateNode &conj = root.subpredicates()[1];
    ASSERT_EQ(conj.kind(), PredicateNode::Kind::And);
    EXPECT_EQ(conj.subpredicates()[0].operatorType(), PredicateOperator::Contains);
    // The letters c and d in the brackets are combined into a single fold value on the comparison.
    EXPECT_EQ(conj.subpredicates()[0].options(), PredicateFold::CaseAndDiacritics);
    const PredicateNode &negation = conj.subpredicates()[1];
    ASSERT_EQ(negation.kind(), PredicateNode::Kind::Not);
    // A dotted path is kept as one string with its suffix, not split into nested expressions.
    EXPECT_EQ(negation.subpredicates()[0].lhs().keyPath(), QStringLiteral("c.lastPathComponent"));
    // The name is stored without the leading "$".
    EXPECT_EQ(negation.subpredicates()[0].rhs().variableName(), QStringLiteral("v"));
    // The right side of IN is one aggregate expression that holds its elements in written order.
    // They need not be constants: in {1, e} the second is a key path.
    const PredicateExpression &aggregate = root.subpredicates()[2].rhs();
    ASSERT_EQ(aggregate.kind(), PredicateExpression::Kind::Aggregate);
    EXPECT_EQ(aggregate.collection()[1].keyPath(), QStringLiteral("e"));
    EXPECT_EQ(root.subpredicates()[3].kind(), PredicateNode::Kind::False);
    EXPECT_EQ(root.subpredicates()[4].lhs().kind(), PredicateExpression::Kind::Subquery);
}

TEST(PredicateFolding, SharesOneFoldPerEntryAcrossPredicates)
{
    // A record that counts how often it is asked to fold.
    class CountingRecord final : public PredicateRecord {
    public:
        // Mixed case makes sure that folding really changes the text, so the folded form has to
        // live in a buffer other than this one.
        QString text = QStringLiteral("Com.Apple.Network");
        mutable int folds = 0;
        // The cache belongs to the record, so the views handed out by foldedText() stay usable for
        // as long as the record does. It is set up for the single slot of the table below.
        PredicateFoldCache cache{1};
        // The slot is ignored because the table has one key, and that key is "subsystem".
        PredicateValue value(int) const override { return PredicateValue::fromText(text); }
        QStringView foldedText(int slot, PredicateFold fold) const override
        {
            ++folds;
            // The cache is given the original text along with the slot and the fold. The text must
            // not change between calls, since a result that was stored for the old text could then
            // be returned.
            return cache.folded(slot, fold, text);
        }
    } record;
    // This small table replaces keys() so that "subsystem" lands in slot 0, the slot that is asked
    // for directly below.
    PredicateKeyTable one({"subsystem"});
    const auto a = Predicate::parse(u"subsystem CONTAINS[cd] \"apple\"", &one);
    const auto b = Predicate::parse(u"subsystem BEGINSWITH[cd] \"COM\"", &one);
    // Both have to be present before they are dereferenced.
    ASSERT_TRUE(a && b);
    // The text folds to "com.apple.network" and the literals to "apple" and "com", so both
    // predicates match only if the two sides are folded in the same way.
    EXPECT_TRUE(a->evaluate(record));
    EXPECT_TRUE(b->evaluate(record));
    // A QStringView owns nothing, so equal data pointers from two calls prove that both look at
    // the same stored buffer. A new fold per call would give different addresses even though the
    // characters are equal.
    const QStringView first = record.foldedText(0, PredicateFold::CaseAndDiacritics);
    const QStringView second = record.foldedText(0, PredicateFold::CaseAndDiacritics);
    EXPECT_EQ(first.data(), second.data()); // the same buffer, not a new fold
    // Checking the content as well rules out that the pointers agree merely because both views are
    // empty or unfolded.
    EXPECT_EQ(first, QStringLiteral("com.apple.network"));
}

// Avoiding the copy matters to callers because a false return tells them to go on using the
// original text.
TEST(TextFolding, AsciiIsCopiedOnlyWhenFoldingChangesIt)
{
    struct Case {
        const char16_t *text;
        PredicateFold fold;
        std::optional<const char16_t *> folded; // none: the text is used as it is
    };
    // The characters @, [, ` and { sit directly before and after A-Z and a-z in ASCII, so they
    // catch a range test that is off by one. A fold for diacritics alone leaves ASCII as it is.
    // The last row shows that a true return does not promise a different text: a lower-case é goes
    // through Unicode folding and comes out the same.
    const Case cases[] = {
        {u"", PredicateFold::Case, std::nullopt},
        {u"com.example.net", PredicateFold::CaseAndDiacritics, std::nullopt},
        {u"Finder", PredicateFold::Case, u"finder"},
        {u"com.apple.CFNetwork", PredicateFold::CaseAndDiacritics, u"com.apple.cfnetwork"},
        {u"@[`{ AZ az", PredicateFold::Case, u"@[`{ az az"},
        {u"Finder", PredicateFold::Diacritics, std::nullopt},
        {u"Finder", PredicateFold::None, std::nullopt},
        // A letter outside ASCII after an upper-case one still goes through Unicode folding.
        {u"Caf\u00E9", PredicateFold::CaseAndDiacritics, u"cafe"},
        {u"caf\u00E9", PredicateFold::Case, u"caf\u00E9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        // Starting with old content shows that a result replaces what was there: "Finder" has to
        // give "finder", not "stalefinder".
        QString out = QStringLiteral("stale");
        const bool changed = foldPredicateTextInto(c.text, c.fold, out);
        EXPECT_EQ(changed, c.folded.has_value());
        // When nothing was folded, the content of out is not part of the contract, so it is not
        // looked at.
        if (c.folded) {
            EXPECT_EQ(out, QString::fromUtf16(*c.folded));
        }
    }
}

TEST(TextFolding, FoldsUnicodeNotJustAscii)
{
    // Both folds apply at once: accents are removed from upper-case and lower-case letters alike,
    // and all letters end up in lower case.
    EXPECT_EQ(foldPredicateText(u"ÉCOLE Ünïcödé", PredicateFold::CaseAndDiacritics),
        QStringLiteral("ecole unicode"));
    // With the case fold alone the accent has to survive, so É becomes é and not e.
    EXPECT_EQ(foldPredicateText(u"ÉCOLE", PredicateFold::Case), QStringLiteral("école"));
    // This letter carries two marks, a circumflex and a tilde. Both have to go, while the upper
    // case stays because case folding was not asked for.
    EXPECT_EQ(foldPredicateText(u"Ẫ", PredicateFold::Diacritics), QStringLiteral("A"));
    // Decomposed and precomposed spellings fold alike.
    EXPECT_EQ(foldPredicateText(u"e\u0301", PredicateFold::Case),
        foldPredicateText(u"É", PredicateFold::Case));
}

TEST(TextFolding, LastPathComponent)
{
    // Trailing slashes are ignored, however many there are: "/a/b//" gives "b". A path of nothing
    // but slashes gives a single "/", text without a slash is its own last component, and empty
    // text stays empty.
    const std::pair<const char16_t *, const char16_t *> cases[]
        = {{u"/a/b", u"b"}, {u"/a/b/", u"b"}, {u"/a/b//", u"b"}, {u"/", u"/"}, {u"//", u"/"},
            {u"b", u"b"}, {u"", u""}, {u"a/", u"a"}};
    for (const auto &[path, last] : cases)
        EXPECT_EQ(lastPathComponentView(path), QStringView(last))
            << QString::fromUtf16(path).toStdString();
}

} // namespace
