/*
 * Checks the predicate engine from text to result: a format string is parsed, optionally against a
 * key table, into a tree that is then evaluated on a record of values. Two tables of cases drive
 * the bulk of it, one for results on a fixed sample entry and one for parse errors and their
 * wording. Further tests cover nesting bounds, the shape of the parsed tree, reuse of folded text
 * and the text helpers. The key table and the record have to agree on slot numbers, so the
 * evaluation tests use one shared table for both.
 */
#include "filter/predicate/NSPredicateFormatCatcher.h"
#include "filter/predicate/TextFolding.h"

#include <gtest/gtest.h>

namespace {

// The static table is built once and lives until the program ends, so slot numbers stay the same
// for each predicate and record that uses it.
const PredicateKeyTable &keys()
{
    static const PredicateKeyTable table(
        {"subsystem", "category", "eventMessage", "processImagePath", "messageType", "processID",
            "threadID", "activityIdentifier", "volatile", "traceIdentifier", "ratio", "empty"});
    return table;
}

// One entry with a bit of everything: mixed case, diacritics, quotes, a backslash, a curly
// apostrophe, a number above the int64 range, and no activity ID.
PredicateValueRecord sampleEntry()
{
    // Sized to the table, with one slot per key. A slot that is never set counts as missing, which
    // is how activityIdentifier has no value below.
    PredicateValueRecord r(keys().size());
    r.setText(keys().slotForKey(u"subsystem"), QStringLiteral("com.apple.Network"));
    r.setText(keys().slotForKey(u"category"), QStringLiteral("Connection"));
    r.setText(keys().slotForKey(u"eventMessage"),
        QStringLiteral("Café résumé: Couldn’t connect to \"edge\" at C:\\temp"));
    r.setText(keys().slotForKey(u"processImagePath"), QStringLiteral("/usr/libexec/Safari/WebKit"));
    r.setText(keys().slotForKey(u"messageType"), QStringLiteral("Error"));
    r.setInt(keys().slotForKey(u"processID"), 42);
    // -1 as a signed number has the same 64 bits as the unsigned traceIdentifier below. Comparing
    // raw bits would make the two equal; the cases require threadID == 18446744073709551615 and
    // traceIdentifier == -1 to be false.
    r.setInt(keys().slotForKey(u"threadID"), -1);
    r.setBool(keys().slotForKey(u"volatile"), true);
    // The largest uint64. As a double it rounds up to 18446744073709551616, so the cases expect it
    // to differ from 18446744073709551615.0 and to be less than 18446744073709551616.0, which only
    // holds if integers are not converted to double first.
    r.setUInt(keys().slotForKey(u"traceIdentifier"), 18446744073709551615ULL);
    r.setDouble(keys().slotForKey(u"ratio"), 2.5);
    // A null QString set this way is still a value: empty == "" is true, whereas a comparison on a
    // missing key is false.
    r.setText(keys().slotForKey(u"empty"), QString());
    return r;
}

struct EvalCase {
    // Read through two or three layers of escaping. "com\\\\.apple" in the source reaches the
    // parser as com\\.apple, the parser reduces it to com\.apple, and the regular expression then
    // sees a literal dot.
    const char *predicate;
    bool expected;
};

class PredicateEvaluation : public ::testing::TestWithParam<EvalCase> { };

TEST_P(PredicateEvaluation, MatchesTheSampleEntryAsExpected)
{
    // Copied from the generator; the struct holds only a pointer to a literal and a bool.
    const EvalCase c = GetParam();
    QString message;
    // The same table goes to the parser and the sample entry. A key outside the table, such as
    // unknownKey, still parses and then behaves like a missing value.
    const auto p = NSPredicateFormatCatcher::predicateWithFormat(
        QString::fromUtf8(c.predicate), &message, &keys());
    // A failed parse has to stop the test, or the cases that expect false could be mistaken for
    // correct results.
    ASSERT_TRUE(p.has_value()) << c.predicate << " -> " << message.toStdString();
    const PredicateValueRecord entry = sampleEntry();
    // False has two sources that NOT tells apart. A missing key makes the comparison false and NOT
    // turns it true; an unbound $name makes the whole predicate impossible to evaluate, so both
    // the comparison and its negation give false.
    EXPECT_EQ(NSPredicateFormatCatcher::evaluatePredicate(*p, entry), c.expected) << c.predicate;
}

// Some results are easy to misjudge. MATCHES has to cover the whole text, so "Conn|x" does not
// match "Connection". An empty operand is never contained in a text nor found at its end. Numbers
// and strings do not convert, so processID == "42" is false and != is true. Because AND binds
// tighter than OR, TRUEPREDICATE OR FALSEPREDICATE AND FALSEPREDICATE is true, while parentheses
// around the OR make it false.
INSTANTIATE_TEST_SUITE_P(Table, PredicateEvaluation,
    ::testing::Values(
        // constants and keyword case
        EvalCase{"TRUEPREDICATE", true}, EvalCase{"falsepredicate", false},
        EvalCase{"TruePredicate AND NOT FALSEPREDICATE", true},
        // equality and its modifiers
        EvalCase{"subsystem == \"com.apple.Network\"", true},
        EvalCase{"subsystem = \"com.apple.network\"", false},
        EvalCase{"subsystem ==[c] \"COM.APPLE.NETWORK\"", true},
        EvalCase{"subsystem ==[cd] \"cöm.äpple.nëtwork\"", true},
        EvalCase{"subsystem ==[d] \"cöm.äpple.Nëtwork\"", true},
        EvalCase{"subsystem ==[d] \"com.apple.network\"", false},
        EvalCase{"subsystem != \"x\"", true}, EvalCase{"subsystem <> \"com.apple.Network\"", false},
        EvalCase{"subsystem !=[c] \"COM.apple.network\"", false},
        // text operators
        EvalCase{"subsystem CONTAINS \"apple\"", true},
        EvalCase{"subsystem contains \"APPLE\"", false},
        EvalCase{"subsystem CONTAINS[c] \"APPLE\"", true},
        EvalCase{"eventMessage CONTAINS[d] \"Cafe resume\"", true},
        EvalCase{"eventMessage CONTAINS[c] \"cafe\"", false},
        EvalCase{"eventMessage CONTAINS[cd] \"CAFE RESUME\"", true},
        EvalCase{"eventMessage CONTAINS \"Couldn’t\"", true},
        EvalCase{"eventMessage CONTAINS \"Couldn\\u2019t\"", true},
        EvalCase{"eventMessage CONTAINS \"Couldn't\"", false},
        EvalCase{"eventMessage CONTAINS \"\\\"edge\\\"\"", true},
        EvalCase{"eventMessage CONTAINS 'to \"edge\"'", true},
        EvalCase{"eventMessage ENDSWITH \"C:\\\\temp\"", true},
        EvalCase{"eventMessage CONTAINS \"\"", false},
        EvalCase{"subsystem BEGINSWITH \"com.\"", true},
        EvalCase{"subsystem BEGINSWITH[c] \"COM.APPLE\"", true},
        EvalCase{"subsystem ENDSWITH \"Network\"", true},
        EvalCase{"subsystem ENDSWITH \"\"", false},
        EvalCase{"subsystem LIKE \"com.*.Net?ork\"", true},
        EvalCase{"subsystem LIKE \"com.*\"", true}, EvalCase{"subsystem LIKE \"apple*\"", false},
        EvalCase{"subsystem LIKE[c] \"COM.APPLE.*\"", true},
        EvalCase{"category LIKE \"Conn\\\\*\"", false},
        EvalCase{"subsystem MATCHES \"com\\\\.apple\\\\..*\"", true},
        EvalCase{"subsystem MATCHES \"apple\"", false},
        EvalCase{"subsystem MATCHES \"com\\.apple\\.network\"", false},
        EvalCase{"subsystem MATCHES[c] \"com\\.apple\\.network\"", true},
        EvalCase{"category MATCHES \"Conn|x\"", false},
        EvalCase{"eventMessage MATCHES[d] \"Cafe.*\"", true},
        // numbers: exact across int64, uint64 and double
        EvalCase{"processID == 42", true}, EvalCase{"processID == 42.0", true},
        EvalCase{"processID == 42.5", false}, EvalCase{"processID < 42.5", true},
        EvalCase{"processID > 41.999", true}, EvalCase{"processID >= 42", true},
        EvalCase{"processID => 43", false}, EvalCase{"processID =< 42", true},
        EvalCase{"processID == 0x2A", true}, EvalCase{"processID == \"42\"", false},
        EvalCase{"processID != \"42\"", true}, EvalCase{"threadID == -1", true},
        EvalCase{"threadID == 18446744073709551615", false},
        EvalCase{"traceIdentifier == 18446744073709551615", true},
        EvalCase{"traceIdentifier == -1", false},
        EvalCase{"traceIdentifier > 9223372036854775807", true},
        EvalCase{"traceIdentifier == 18446744073709551615.0", false},
        EvalCase{"traceIdentifier < 18446744073709551616.0", true}, EvalCase{"ratio == 2.5", true},
        EvalCase{"ratio > 2", true}, EvalCase{"ratio BETWEEN {2, 3}", true},
        EvalCase{"processID BETWEEN {43, 50}", false}, EvalCase{"processID BETWEEN {42, 42}", true},
        EvalCase{"volatile == YES", true}, EvalCase{"volatile == 1", true},
        EvalCase{"volatile == false", false},
        // IN
        EvalCase{"processID IN {1, 42, 7}", true}, EvalCase{"processID IN {1, 7}", false},
        EvalCase{"messageType IN[c] {\"error\", \"fault\"}", true},
        EvalCase{"messageType IN {\"error\", \"fault\"}", false},
        EvalCase{"\"apple\" IN subsystem", true},
        EvalCase{"\"Network\" == subsystem.lastPathComponent", false},
        // missing keys: false whatever the operator, and NOT inverts
        EvalCase{"activityIdentifier == 0", false}, EvalCase{"activityIdentifier != 0", false},
        EvalCase{"NOT activityIdentifier == 0", true}, EvalCase{"activityIdentifier == nil", false},
        EvalCase{"unknownKey CONTAINS \"a\"", false}, EvalCase{"processID != nil", true},
        EvalCase{"empty == \"\"", true},
        // key paths
        EvalCase{"processImagePath.lastPathComponent == \"WebKit\"", true},
        EvalCase{"processImagePath.lastPathComponent ==[c] \"webkit\"", true},
        EvalCase{"SELF.processImagePath.lastPathComponent BEGINSWITH \"Web\"", true},
        EvalCase{"processImagePath.pathExtension == \"\"", false},
        EvalCase{"processID.lastPathComponent == 42", false},
        EvalCase{"#category == \"Connection\"", true},
        // precedence: NOT > AND > OR
        EvalCase{"TRUEPREDICATE OR FALSEPREDICATE AND FALSEPREDICATE", true},
        EvalCase{"(TRUEPREDICATE OR FALSEPREDICATE) AND FALSEPREDICATE", false},
        EvalCase{"NOT FALSEPREDICATE AND FALSEPREDICATE", false},
        EvalCase{"NOT (FALSEPREDICATE AND FALSEPREDICATE)", true},
        EvalCase{"!(processID == 42) || subsystem == \"x\"", false},
        EvalCase{"processID == 42 && category == \"Connection\"", true},
        EvalCase{"processID == 1 or processID == 2 or processID == 42", true},
        // constants on both sides, keys on the right
        EvalCase{"1 == 1", true}, EvalCase{"\"a\" ==[c] \"A\"", true},
        EvalCase{"42 == processID", true},
        // variables and subqueries parse but cannot be evaluated
        EvalCase{"subsystem == $name", false}, EvalCase{"NOT subsystem == $name", false},
        EvalCase{"SUBQUERY(x, $x, $x == 1) == 1", false}));

// Pairs a text that must be refused with a fragment of its message, so the wording can change
// around that fragment without breaking the case.
struct FailCase {
    const char *predicate;
    const char *mentions; // part of the reason
};

class PredicateParseFailure : public ::testing::TestWithParam<FailCase> { };

TEST_P(PredicateParseFailure, GivesNoPredicateAndAMessage)
{
    const FailCase c = GetParam();
    QString message;
    // No key table is passed, so the failures come from the text itself and not from key names.
    const auto p
        = NSPredicateFormatCatcher::predicateWithFormat(QString::fromUtf8(c.predicate), &message);
    EXPECT_FALSE(p.has_value()) << c.predicate;
    EXPECT_FALSE(message.isEmpty());
    // Pins the reason as well as the failure, so a text refused for an unrelated cause does not
    // pass.
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.mentions))) << message.toStdString();
}

// "a)|(b" is listed because putting it inside a group would balance its parentheses: (?:a)|(b)
// compiles. The pattern therefore has to be judged as typed, before anything is wrapped around it.
// In "subsystem ==== 1" the first "==" is read as the operator and the second is found where a
// value belongs.
INSTANTIATE_TEST_SUITE_P(Table, PredicateParseFailure,
    ::testing::Values(FailCase{"", "expected a predicate"},
        FailCase{"subsystem ==", "expected a value after \"==\""},
        FailCase{"subsystem", "expected a comparison operator"},
        FailCase{"(subsystem == 1", "expected \")\""},
        FailCase{"subsystem == 1)", "unexpected \")\""},
        FailCase{"subsystem == \"open", "not closed"},
        FailCase{"subsystem == %@", "format specifiers"},
        FailCase{"subsystem ==== 1", "expected a value"},
        FailCase{"subsystem == 1 2", "unexpected \"2\""},
        FailCase{"subsystem == 1 AND", "expected a predicate"},
        FailCase{"subsystem CONTAINS[x] \"a\"", "unknown comparison modifier"},
        FailCase{"lowercase(subsystem) == \"a\"", "functions"},
        FailCase{"FUNCTION(subsystem, 'x') == 1", "functions"},
        FailCase{"processID + 1 == 2", "arithmetic"}, FailCase{"processID == 2 * 3", "arithmetic"},
        FailCase{"subsystem.@count == 1", "collection operators"},
        FailCase{"ANY subsystem == \"a\"", "ANY is not supported"},
        FailCase{"subsystem[FIRST] == \"a\"", "subscripts"},
        FailCase{"subsystem MATCHES \"(\"", "invalid regular expression"},
        FailCase{"subsystem MATCHES \"a)|(b\"", "invalid regular expression"},
        FailCase{"subsystem MATCHES category", "MATCHES needs"},
        FailCase{"processID BETWEEN 1", "BETWEEN needs"},
        FailCase{"processID == 18446744073709551616x", "malformed number"},
        FailCase{"processID == 0x", "hex digits"},
        FailCase{"subsystem == \"\\u12\"", "four hex digits"},
        FailCase{"subsystem & category", "single \"&\""}, FailCase{"AND == 1", "keyword"},
        FailCase{"subsystem == ?", "unexpected character"}));

// Deep input must end in an error message about nesting. A parser that recursed once per level
// without a bound could run out of stack at 60000 levels, which would end the whole test program
// instead of failing one case.
TEST(PredicateRobustness, DeepNestingIsAnErrorNotACrash)
{
    for (const char *open : {"(", "NOT ", "!"}) {
        QString text;
        for (int i = 0; i < 60000; ++i)
            text += QLatin1StringView(open);
        text += QStringLiteral("TRUEPREDICATE");
        // Closing the parentheses leaves the text well formed, so depth is the only reason to
        // refuse it. The NOT and "!" forms need no closing part.
        if (QLatin1StringView(open) == QLatin1StringView("("))
            text += QString(60000, u')');
        QString message;
        EXPECT_FALSE(NSPredicateFormatCatcher::predicateWithFormat(text, &message).has_value());
        // Only the first 200 characters are printed, in case the message quotes the very long
        // input.
        EXPECT_TRUE(message.contains(QStringLiteral("nested"))) << message.left(200).toStdString();
    }
    // These braces are never closed, so the text is wrong in two ways; hence only the missing
    // result is checked and not the wording.
    QString aggregates = QStringLiteral("processID IN ") + QString(60000, u'{');
    EXPECT_FALSE(NSPredicateFormatCatcher::predicateWithFormat(aggregates).has_value());
}

TEST(PredicateRobustness, NestingWithinTheBoundParses)
{
    // Exactly the maximum must still be accepted, which makes the bound inclusive.
    const int depth = Predicate::maxNestingDepth;
    const QString text
        = QString(depth, u'(') + QStringLiteral("processID == 42") + QString(depth, u')');
    const auto p = NSPredicateFormatCatcher::predicateWithFormat(text, nullptr, &keys());
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->evaluate(sampleEntry()));
}

// A long chain of OR is wide, not deep. It must parse into one node with 100000 children, because
// nesting pair by pair would go far past the depth bound.
TEST(PredicateRobustness, AnOrOfAHundredThousandValuesParsesFlatAndEvaluates)
{
    QStringList parts;
    for (int i = 0; i < 100000; ++i)
        parts << QStringLiteral("processID == %1").arg(100000 - i);
    const auto p = NSPredicateFormatCatcher::predicateWithFormat(
        parts.join(QStringLiteral(" OR ")), nullptr, &keys());
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->root().kind(), PredicateNode::Kind::Or);
    EXPECT_EQ(p->root().subpredicates().size(), 100000u);
    EXPECT_TRUE(p->evaluate(sampleEntry()));
}

// The tree must mirror the text: same order, same key names, nothing simplified away. Without a
// key table, short made-up keys are accepted and can still be read back by name.
TEST(PredicateInspection, ExposesTheTreeAsWritten)
{
    const auto p = NSPredicateFormatCatcher::predicateWithFormat(
        QStringLiteral("a == 1 OR (b CONTAINS[cd] \"x\" AND NOT c.lastPathComponent == $v) OR "
                       "d IN {1, e} OR FALSEPREDICATE OR SUBQUERY(f, $g, $g == 1) == 1"));
    ASSERT_TRUE(p.has_value());
    const PredicateNode &root = p->root();
    ASSERT_EQ(root.kind(), PredicateNode::Kind::Or);
    // The four ORs at the top level give one node with five children; the AND in parentheses stays
    // a single child. The later lines rely on this count for their indexes.
    ASSERT_EQ(root.subpredicates().size(), 5u);
    const PredicateNode &first = root.subpredicates()[0];
    EXPECT_EQ(first.kind(), PredicateNode::Kind::Comparison);
    EXPECT_EQ(first.lhs().kind(), PredicateExpression::Kind::KeyPath);
    EXPECT_EQ(first.lhs().keyPath(), QStringLiteral("a"));
    EXPECT_EQ(first.rhs().kind(), PredicateExpression::Kind::Constant);
    const PredicateNode &conj = root.subpredicates()[1];
    ASSERT_EQ(conj.kind(), PredicateNode::Kind::And);
    EXPECT_EQ(conj.subpredicates()[0].operatorType(), PredicateOperator::Contains);
    EXPECT_EQ(conj.subpredicates()[0].options(), PredicateFold::CaseAndDiacritics);
    const PredicateNode &negation = conj.subpredicates()[1];
    ASSERT_EQ(negation.kind(), PredicateNode::Kind::Not);
    // The path is kept as one string including its suffix, and the NOT node holds the comparison
    // as its only checked child.
    EXPECT_EQ(negation.subpredicates()[0].lhs().keyPath(), QStringLiteral("c.lastPathComponent"));
    EXPECT_EQ(negation.subpredicates()[0].rhs().variableName(), QStringLiteral("v"));
    const PredicateExpression &aggregate = root.subpredicates()[2].rhs();
    ASSERT_EQ(aggregate.kind(), PredicateExpression::Kind::Aggregate);
    // A list may mix constants and keys: in {1, e} the second element is a key path.
    EXPECT_EQ(aggregate.collection()[1].keyPath(), QStringLiteral("e"));
    // FALSEPREDICATE cannot change the result of an OR, yet it stays in the tree as its own node.
    EXPECT_EQ(root.subpredicates()[3].kind(), PredicateNode::Kind::False);
    EXPECT_EQ(root.subpredicates()[4].lhs().kind(), PredicateExpression::Kind::Subquery);
}

// Folding text for case or diacritics costs more than comparing it, so one fold per slot and mode
// should serve each predicate run on an entry. The record passes its requests to a cache, and the
// test checks that repeated requests return the same memory.
TEST(PredicateFolding, SharesOneFoldPerEntryAcrossPredicates)
{
    // A record that counts how often it is asked to fold.
    class CountingRecord final : public PredicateRecord {
    public:
        QString text = QStringLiteral("Com.Apple.Network");
        // Mutable because foldedText is const, as the base class requires, but still has to count.
        mutable int folds = 0;
        // One slot is enough, since the key table below has a single key.
        PredicateFoldCache cache{1};
        // Ignores the slot for the same reason: there is just one text to return.
        PredicateValue value(int) const override { return PredicateValue::fromText(text); }
        QStringView foldedText(int slot, PredicateFold fold) const override
        {
            ++folds;
            return cache.folded(slot, fold, text);
        }
    } record;
    // The single key gets slot 0, the number that the direct foldedText calls below use.
    PredicateKeyTable one({"subsystem"});
    const auto a = Predicate::parse(u"subsystem CONTAINS[cd] \"apple\"", &one);
    const auto b = Predicate::parse(u"subsystem BEGINSWITH[cd] \"COM\"", &one);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->evaluate(record));
    EXPECT_TRUE(b->evaluate(record));
    // By now both predicates have been evaluated with the same [cd] folding that is requested
    // here.
    const QStringView first = record.foldedText(0, PredicateFold::CaseAndDiacritics);
    const QStringView second = record.foldedText(0, PredicateFold::CaseAndDiacritics);
    EXPECT_EQ(first.data(), second.data()); // the same buffer, not a new fold
    EXPECT_EQ(first, QStringLiteral("com.apple.network"));
}

// Each mode removes only its own difference: folding case turns "ÉCOLE" into "école" and keeps the
// accent, while folding diacritics turns "Ẫ" into "A", dropping both marks and keeping the
// capital.
TEST(TextFolding, FoldsUnicodeNotJustAscii)
{
    EXPECT_EQ(foldPredicateText(u"ÉCOLE Ünïcödé", PredicateFold::CaseAndDiacritics),
        QStringLiteral("ecole unicode"));
    EXPECT_EQ(foldPredicateText(u"ÉCOLE", PredicateFold::Case), QStringLiteral("école"));
    EXPECT_EQ(foldPredicateText(u"Ẫ", PredicateFold::Diacritics), QStringLiteral("A"));
    // Decomposed and precomposed spellings fold alike.
    EXPECT_EQ(foldPredicateText(u"e\u0301", PredicateFold::Case),
        foldPredicateText(u"É", PredicateFold::Case));
}

// Trailing slashes are ignored, so "/a/b//" gives "b". A path made only of slashes gives a single
// "/", and an empty path stays empty.
TEST(TextFolding, LastPathComponent)
{
    // Pointers to literals last for the whole program, so a view into one of these paths stays
    // valid while it is compared.
    const std::pair<const char16_t *, const char16_t *> cases[]
        = {{u"/a/b", u"b"}, {u"/a/b/", u"b"}, {u"/a/b//", u"b"}, {u"/", u"/"}, {u"//", u"/"},
            {u"b", u"b"}, {u"", u""}, {u"a/", u"a"}};
    for (const auto &[path, last] : cases)
        EXPECT_EQ(lastPathComponentView(path), QStringView(last))
            << QString::fromUtf16(path).toStdString();
}

} // namespace
