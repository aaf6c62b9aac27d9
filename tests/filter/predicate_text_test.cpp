/*
 * Covers the helpers that tidy and classify raw predicate text. Straightening has to know whether
 * it is inside a double-quoted literal, normalizing adds trimming and a fallback for blank text,
 * and two classifiers tell whether a text is meaningful or empty.
 */
#include "filter/PredicateText.h"

#include <gtest/gtest.h>

namespace {

// Outside double quotes a curly single quote is a delimiter and becomes straight; inside them it
// is an apostrophe and stays, as in “Couldn’t save”.
TEST(PredicateText, StraightensCurlyQuotesButKeepsApostrophesInsideDoubleQuotes)
{
    const std::pair<const char *, const char *> cases[] = {
        {"subsystem == “com.apple”", "subsystem == \"com.apple\""},
        {"subsystem == ‘com.apple’", "subsystem == 'com.apple'"},
        {"eventMessage CONTAINS “Couldn’t save”", "eventMessage CONTAINS \"Couldn’t save\""},
        {"eventMessage CONTAINS \"Couldn’t\" OR category == ‘a’",
            "eventMessage CONTAINS \"Couldn’t\" OR category == 'a'"},
        // An escaped quote does not end the literal; a curly one inside it is straightened.
        {"eventMessage CONTAINS \"say \\\"it’s\\\"\" AND x == ‘y’",
            "eventMessage CONTAINS \"say \\\"it’s\\\"\" AND x == 'y'"},
        // A curly double quote is a delimiter wherever it stands.
        {"m == “a“ OR c == ’d’", "m == \"a\" OR c == 'd'"},
        // A double quote inside a single-quoted literal opens nothing.
        {"m CONTAINS 'a\"b' AND m CONTAINS \"it’s\"", "m CONTAINS 'a\"b' AND m CONTAINS \"it’s\""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(straightenPredicateQuotes(QString::fromUtf8(in)).toStdString(), std::string(out));
}

TEST(PredicateText, NormalizedRawPredicate)
{
    // Blank text turns into a predicate that matches nothing rather than staying unparsable.
    EXPECT_EQ(normalizedRawPredicate(u"   "), QStringLiteral("FALSEPREDICATE"));
    EXPECT_EQ(
        normalizedRawPredicate(u"\n subsystem == “x” \n"), QStringLiteral("subsystem == \"x\""));
}

TEST(PredicateText, MeaningfulAndEmpty)
{
    // The flags are not opposites: TRUEPREDICATE is neither, and lower-case falsepredicate is
    // both, since only the exact upper-case spelling counts as not meaningful.
    const struct {
        const char *text;
        bool meaningful;
        bool empty;
    } cases[] = {
        {"truepredicate", false, false},
        {" TRUEPREDICATE ", false, false},
        {"FALSEPREDICATE", false, true},
        {"falsepredicate", true, true},
        {" falsepredicate ", true, true},
        {"subsystem == \"x\"", true, false},
        {"", false, true},
        {" \n", false, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isMeaningfulPredicate(QString::fromUtf8(c.text)), c.meaningful) << c.text;
        EXPECT_EQ(isEmptyPredicateText(QString::fromUtf8(c.text)), c.empty) << c.text;
    }
}

} // namespace
