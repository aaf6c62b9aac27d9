/*
 * Runs raw predicate text through two independent checks and compares the results with tables.
 * rawPredicateValidationError gives the first reason a text is unacceptable, which may come from
 * the parser or from a walk over the parsed tree that looks for unknown fields and unsupported
 * expressions. numericFieldTextOperatorKey looks for a text operator applied to a numeric field,
 * which the validator itself accepts. The last test fixes the key sets and the way a key path is
 * cut to its first part.
 */
#include "filter/RawPredicateValidator.h"

#include <gtest/gtest.h>

namespace {

// The name also becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores and requires each name in a suite to be unique.
struct ValidationCase {
    const char *name;
    const char *text;
    const char *error; // nullptr: acceptable; "" : any parser message
};

// GoogleTest finds this overload through the argument's type and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const ValidationCase &value, std::ostream *out)
{
    *out << value.name;
}

class RawPredicateValidation : public ::testing::TestWithParam<ValidationCase> { };

TEST_P(RawPredicateValidation, GivesTheFirstProblem)
{
    const ValidationCase c = GetParam();
    // Takes the text as typed, so curly quotes and surrounding whitespace are handled by the
    // validator and not by the test.
    const auto error = rawPredicateValidationError(QString::fromUtf8(c.text));
    if (!c.error) {
        EXPECT_FALSE(error.has_value())
            << c.text << " -> " << error.value_or(QString()).toStdString();
    } else if (*c.error == 0) {
        // Has to be an ASSERT, because the next check dereferences the optional.
        ASSERT_TRUE(error.has_value()) << c.text;
        // Only the opening words are compared, as the rest of a parser message can vary with the
        // input.
        EXPECT_TRUE(error->startsWith(QStringLiteral("Unable to parse the format string")))
            << error->toStdString();
    } else {
        // The placeholder turns a missing error into a readable mismatch instead of an access to
        // an empty optional.
        EXPECT_EQ(error.value_or(QStringLiteral("<none>")).toStdString(), std::string(c.error))
            << c.text;
    }
}

// Field names are case-sensitive, and a key path is judged by its first part, with SELF skipped:
// SELF.bogus reports bogus. The walk does not short-circuit, so a bad field after FALSEPREDICATE
// AND is still found. It also enters lists from left to right: {1, $v, nope} reports $v, and
// without $v it reports nope, as a bare word there is read as a field. A SUBQUERY with .@count
// already fails in the parser, while one compared directly parses and is then refused as an
// expression.
INSTANTIATE_TEST_SUITE_P(Table, RawPredicateValidation,
    ::testing::Values(ValidationCase{.name = "empty", .text = "", .error = "Predicate is empty."},
        ValidationCase{
            .name = "onlyWhitespace", .text = "  \n\t \n", .error = "Predicate is empty."},
        ValidationCase{.name = "curlyDoubleQuotes",
            .text = "subsystem == “com.apple.network”",
            .error = nullptr},
        ValidationCase{.name = "curlySingleQuotes",
            .text = "subsystem == ‘com.apple.network’",
            .error = nullptr},
        ValidationCase{.name = "apostropheInCurlyQuotes",
            .text = "eventMessage CONTAINS “Couldn’t”",
            .error = nullptr},
        ValidationCase{.name = "missingValue", .text = "subsystem ==", .error = ""},
        ValidationCase{.name = "formatSpecifier", .text = "subsystem == %@", .error = ""},
        ValidationCase{.name = "unknownField", .text = "foo == 1", .error = "no such field: foo"},
        ValidationCase{.name = "fieldNamesKeepTheirCase",
            .text = "Subsystem == \"x\"",
            .error = "no such field: Subsystem"},
        ValidationCase{.name = "volatileIsNoField",
            .text = "volatile == 1",
            .error = "no such field: volatile"},
        ValidationCase{
            .name = "variable", .text = "subsystem == $name", .error = "invalid expression: $name"},
        ValidationCase{.name = "keyPath",
            .text = "processImagePath.lastPathComponent == \"Finder\"",
            .error = nullptr},
        ValidationCase{.name = "unknownFieldAfterSelf",
            .text = "SELF.bogus == 1",
            .error = "no such field: bogus"},
        ValidationCase{.name = "unknownFieldInNestedGroup",
            .text = "subsystem == \"a\" OR (category == \"b\" AND bogus == 1)",
            .error = "no such field: bogus"},
        // depth first: the first problem in tree order wins
        ValidationCase{.name = "firstProblemUnknownField",
            .text = "one == 1 AND subsystem == $v",
            .error = "no such field: one"},
        ValidationCase{.name = "firstProblemVariable",
            .text = "NOT (subsystem == $v) OR second == 1",
            .error = "invalid expression: $v"},
        ValidationCase{.name = "firstProblemInList",
            .text = "processID IN {1, $v, nope}",
            .error = "invalid expression: $v"},
        ValidationCase{.name = "unknownFieldInList",
            .text = "processID IN {1, nope}",
            .error = "no such field: nope"},
        ValidationCase{
            .name = "subqueryCount", .text = "SUBQUERY(x, $x, $x == 1).@count > 0", .error = ""},
        ValidationCase{.name = "subqueryCompared",
            .text = "SUBQUERY(category, $c, $c == 1) == 1",
            .error = "invalid expression: SUBQUERY"},
        ValidationCase{.name = "unknownFieldAfterFalsePredicate",
            .text = "FALSEPREDICATE AND bogus == 1",
            .error = "no such field: bogus"},
        ValidationCase{.name = "truePredicate", .text = "TRUEPREDICATE", .error = nullptr},
        ValidationCase{.name = "falsePredicate", .text = "FALSEPREDICATE", .error = nullptr},
        ValidationCase{.name = "textOperatorOnNumericField",
            .text = "processID CONTAINS \"12\"",
            .error = nullptr},
        ValidationCase{.name = "modifiedTextOperatorAndNumericField",
            .text = "composedMessage CONTAINS[cd] \"x\" AND processIdentifier == 3",
            .error = nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// Here a null key means that nothing should be found, whether the text is fine, blank or
// unparsable.
struct NumericCase {
    const char *name;
    const char *text;
    const char *key; // nullptr: none
};

void PrintTo(const NumericCase &value, std::ostream *out)
{
    *out << value.name;
}

class NumericTextOperator : public ::testing::TestWithParam<NumericCase> { };

// A hit needs both a numeric field and a text operator in the same comparison; processID == 12 and
// eventMessage CONTAINS "12" each have only one of them.
TEST_P(NumericTextOperator, FindsTheFirstNumericKeyUnderATextOperator)
{
    const NumericCase c = GetParam();
    const auto key = numericFieldTextOperatorKey(QString::fromUtf8(c.text));
    if (c.key)
        EXPECT_EQ(key.value_or(QStringLiteral("<none>")).toStdString(), std::string(c.key))
            << c.text;
    else
        EXPECT_FALSE(key.has_value()) << c.text;
}

// The field may stand on either side of the operator, and the search goes through AND, OR and NOT.
// A key path is reported by its root, so traceIdentifier.lastPathComponent gives traceIdentifier.
// With two hits the left one wins.
INSTANTIATE_TEST_SUITE_P(Table, NumericTextOperator,
    ::testing::Values(
        NumericCase{.name = "contains", .text = "processID CONTAINS \"12\"", .key = "processID"},
        NumericCase{.name = "equality", .text = "processID == 12", .key = nullptr},
        NumericCase{.name = "textField", .text = "eventMessage CONTAINS \"12\"", .key = nullptr},
        NumericCase{.name = "beginsWithInConjunction",
            .text = "subsystem == \"x\" AND threadIdentifier BEGINSWITH \"7\"",
            .key = "threadIdentifier"},
        NumericCase{.name = "endsWithOnTheRight",
            .text = "\"7\" ENDSWITH[c] activityIdentifier",
            .key = "activityIdentifier"},
        NumericCase{.name = "likeOnKeyPathUnderNot",
            .text = "NOT (traceIdentifier.lastPathComponent LIKE \"1*\")",
            .key = "traceIdentifier"},
        NumericCase{.name = "firstOfTwo",
            .text = "processID MATCHES \"1.*\" OR threadID CONTAINS \"2\"",
            .key = "processID"},
        NumericCase{.name = "unparsable", .text = "processID CONTAINS", .key = nullptr},
        NumericCase{.name = "blank", .text = "   ", .key = nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RawPredicateValidator, KeySets)
{
    // Exact sizes make adding or removing a key a deliberate change that has to be repeated here.
    EXPECT_EQ(unifiedLogPredicateKeys().size(), 30);
    EXPECT_EQ(allowedPredicateKeys().size(), 34);
    EXPECT_EQ(numericPredicateKeys().size(), 14);
    EXPECT_FALSE(allowedPredicateKeys().contains(QStringLiteral("volatile")));
    // A numeric key outside the allowed set would be refused as an unknown field, so the numeric
    // set must stay a subset.
    EXPECT_TRUE(allowedPredicateKeys().contains(numericPredicateKeys()));
    EXPECT_EQ(
        keyPathRoot(u"processImagePath.lastPathComponent"), QStringLiteral("processImagePath"));
    // A leading dot is skipped rather than giving an empty root.
    EXPECT_EQ(keyPathRoot(u".a.b"), QStringLiteral("a"));
    EXPECT_EQ(keyPathRoot(u"plain"), QStringLiteral("plain"));
}

} // namespace
