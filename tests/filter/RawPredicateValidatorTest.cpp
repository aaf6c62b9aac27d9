/*
 * Table tests for the checks on predicates typed by hand. rawPredicateValidationError() gives the
 * first problem as a message, or nothing when the text is acceptable;
 * numericFieldTextOperatorKey() names the first numeric field used with a text operator. The last
 * test pins the key sets and the way a key path is cut down to its root. To cover a new rule, add
 * a row to the matching table.
 */
#include "filter/RawPredicateValidator.h"

#include <gtest/gtest.h>

namespace {

struct ValidationCase {
    const char *text;
    const char *error; // nullptr: acceptable; "" : any parser message
};

class RawPredicateValidation : public ::testing::TestWithParam<ValidationCase> { };

TEST_P(RawPredicateValidation, GivesTheFirstProblem)
{
    const ValidationCase c = GetParam();
    const auto error = rawPredicateValidationError(QString::fromUtf8(c.text));
    // The null check has to come first, because the next branch reads the first character of
    // error.
    if (!c.error) {
        EXPECT_FALSE(error.has_value())
            << c.text << " -> " << error.value_or(QString()).toStdString();
    } else if (*c.error == 0) {
        ASSERT_TRUE(error.has_value()) << c.text;
        // Only the start of the message is compared, so the rest of the parser's wording may vary.
        EXPECT_TRUE(error->startsWith(QStringLiteral("Unable to parse the format string")))
            << error->toStdString();
    } else {
        EXPECT_EQ(error.value_or(QStringLiteral("<none>")).toStdString(), std::string(c.error))
            << c.text;
    }
}

// Curly quotes delimit strings like straight ones, and the ’ in “Couldn’t” stays part of the text.
// Field names are case-sensitive, so "Subsystem" is unknown. Constants do not cut the check short:
// "FALSEPREDICATE AND bogus == 1" still reports bogus. List members are visited from left to
// right, so {1, $v, nope} reports $v before it gets to nope. One SUBQUERY row fails in the parser,
// the other parses and is then refused as an expression.
INSTANTIATE_TEST_SUITE_P(Table, RawPredicateValidation,
    ::testing::Values(ValidationCase{"", "Predicate is empty."},
        ValidationCase{"  \n\t \n", "Predicate is empty."},
        ValidationCase{"subsystem == “com.apple.network”", nullptr},
        ValidationCase{"subsystem == ‘com.apple.network’", nullptr},
        ValidationCase{"eventMessage CONTAINS “Couldn’t”", nullptr},
        ValidationCase{"subsystem ==", ""}, ValidationCase{"subsystem == %@", ""},
        ValidationCase{"foo == 1", "no such field: foo"},
        ValidationCase{"Subsystem == \"x\"", "no such field: Subsystem"},
        ValidationCase{"volatile == 1", "no such field: volatile"},
        ValidationCase{"subsystem == $name", "invalid expression: $name"},
        ValidationCase{"processImagePath.lastPathComponent == \"Finder\"", nullptr},
        ValidationCase{"SELF.bogus == 1", "no such field: bogus"},
        ValidationCase{
            "subsystem == \"a\" OR (category == \"b\" AND bogus == 1)", "no such field: bogus"},
        // depth first: the first problem in tree order wins
        ValidationCase{"one == 1 AND subsystem == $v", "no such field: one"},
        ValidationCase{"NOT (subsystem == $v) OR second == 1", "invalid expression: $v"},
        ValidationCase{"processID IN {1, $v, nope}", "invalid expression: $v"},
        ValidationCase{"processID IN {1, nope}", "no such field: nope"},
        ValidationCase{"SUBQUERY(x, $x, $x == 1).@count > 0", ""},
        ValidationCase{"SUBQUERY(category, $c, $c == 1) == 1", "invalid expression: SUBQUERY"},
        ValidationCase{"FALSEPREDICATE AND bogus == 1", "no such field: bogus"},
        ValidationCase{"TRUEPREDICATE", nullptr}, ValidationCase{"FALSEPREDICATE", nullptr},
        ValidationCase{"processID CONTAINS \"12\"", nullptr},
        ValidationCase{"composedMessage CONTAINS[cd] \"x\" AND processIdentifier == 3", nullptr}));

struct NumericCase {
    const char *text;
    const char *key; // nullptr: none
};

class NumericTextOperator : public ::testing::TestWithParam<NumericCase> { };

// Unlike the validator, this gives no message for text that does not parse; such rows simply
// expect no key.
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

// "==" is not a text operator, so "processID == 12" gives nothing. The field may stand on either
// side, as in "\"7\" ENDSWITH[c] activityIdentifier", and a path such as
// traceIdentifier.lastPathComponent counts as its root. With two hits the left one wins: processID
// before threadID.
INSTANTIATE_TEST_SUITE_P(Table, NumericTextOperator,
    ::testing::Values(NumericCase{"processID CONTAINS \"12\"", "processID"},
        NumericCase{"processID == 12", nullptr},
        NumericCase{"eventMessage CONTAINS \"12\"", nullptr},
        NumericCase{"subsystem == \"x\" AND threadIdentifier BEGINSWITH \"7\"", "threadIdentifier"},
        NumericCase{"\"7\" ENDSWITH[c] activityIdentifier", "activityIdentifier"},
        NumericCase{"NOT (traceIdentifier.lastPathComponent LIKE \"1*\")", "traceIdentifier"},
        NumericCase{"processID MATCHES \"1.*\" OR threadID CONTAINS \"2\"", "processID"},
        NumericCase{"processID CONTAINS", nullptr}, NumericCase{"   ", nullptr}));

TEST(RawPredicateValidator, KeySets)
{
    // The sizes are pinned so that adding or removing a key is a deliberate change made here too.
    EXPECT_EQ(unifiedLogPredicateKeys().size(), 30);
    EXPECT_EQ(allowedPredicateKeys().size(), 34);
    EXPECT_EQ(numericPredicateKeys().size(), 14);
    EXPECT_FALSE(allowedPredicateKeys().contains(QStringLiteral("volatile")));
    // With a set as its argument, contains() is a subset test: all numeric keys must also be
    // allowed.
    EXPECT_TRUE(allowedPredicateKeys().contains(numericPredicateKeys()));
    EXPECT_EQ(
        keyPathRoot(u"processImagePath.lastPathComponent"), QStringLiteral("processImagePath"));
    // An empty part before a leading dot is skipped, so the root of ".a.b" is "a" and not an empty
    // string.
    EXPECT_EQ(keyPathRoot(u".a.b"), QStringLiteral("a"));
    EXPECT_EQ(keyPathRoot(u"plain"), QStringLiteral("plain"));
}

} // namespace
