/*
 * Checks how a FieldConfig becomes predicate text. A table of configurations, each built by a
 * setup function on a default record, goes through compiledPredicate and is compared with an exact
 * string, so spacing, brackets and clause order are all fixed by the tests. A second table asks
 * isNoOpFilter and matchesEverything about configurations in field mode and raw mode. The last
 * test runs recompilePredicates over a list of lanes and checks which stored texts are replaced
 * and which are kept.
 */
#include "filter/PredicateCompiler.h"

#include "filter/LanePresets.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A row carries a setup function rather than a finished record, so it names just the fields that
// differ from the defaults.
struct CompileCase {
    const char *name;
    std::function<void(FieldConfig &)> setUp;
    const char *expected;
};

// Starts from a fresh default record on each call, so no row can inherit a value from the one
// before it.
FieldConfig configWith(const std::function<void(FieldConfig &)> &setUp)
{
    FieldConfig config;
    setUp(config);
    return config;
}

TEST(PredicateCompiler, GoldenTable)
{
    // Terms that are not numbers are dropped from numeric fields: "42 or abc" leaves processID ==
    // 42 with no brackets, while "abc" leaves no clause and so gives FALSEPREDICATE. Several
    // numbers are joined by OR even when the input says "and", because one entry cannot have two
    // thread IDs. The activity field reads hex, so 0x1F becomes 31, but the pid field refuses it.
    // The longest pid is the largest unsigned 64-bit value, which a signed type could not hold.
    const CompileCase cases[] = {
        {"empty", [](FieldConfig &) {}, "FALSEPREDICATE"},
        {"one subsystem", [](FieldConfig &c) { c.subsystem = "com.apple.network"; },
            R"(subsystem CONTAINS[cd] "com.apple.network")"},
        {"two subsystems",
            [](FieldConfig &c) { c.subsystem = "com.apple.wifi or com.apple.WiFiManager"; },
            R"((subsystem CONTAINS[cd] "com.apple.wifi" OR subsystem CONTAINS[cd] "com.apple.WiFiManager"))"},
        {"message and", [](FieldConfig &c) { c.messageContains = "timeout and retry"; },
            R"((eventMessage CONTAINS[cd] "timeout" AND eventMessage CONTAINS[cd] "retry"))"},
        {"one level", [](FieldConfig &c) { c.messageTypes = {LogLevel::Error}; },
            R"((messageType ==[c] "error"))"},
        {"levels and process",
            [](FieldConfig &c) {
                // The brackets around the levels matter once another clause follows: AND binds
                // tighter than OR, so without them the process test would apply to "fault" alone.
                // The level group keeps its brackets even for a single level, unlike a text field
                // with one term.
                c.messageTypes = {LogLevel::Error, LogLevel::Fault};
                c.process = "Safari";
            },
            R"((messageType ==[c] "error" OR messageType ==[c] "fault") AND processImagePath CONTAINS[cd] "Safari")"},
        {"duplicated levels",
            [](FieldConfig &c) { c.messageTypes = {LogLevel::Debug, LogLevel::Debug}; },
            R"((messageType ==[c] "debug" OR messageType ==[c] "debug"))"},
        {"pid with junk", [](FieldConfig &c) { c.pid = "42 or abc"; }, "processID == 42"},
        {"pid junk only", [](FieldConfig &c) { c.pid = "abc"; }, "FALSEPREDICATE"},
        {"thread and is or", [](FieldConfig &c) { c.threadID = "5 and 6"; },
            "(threadID == 5 OR threadID == 6)"},
        {"activity hex", [](FieldConfig &c) { c.activityID = "0x1F || 7"; },
            "(activityIdentifier == 31 OR activityIdentifier == 7)"},
        {"pid hex refused", [](FieldConfig &c) { c.pid = "0x1F"; }, "FALSEPREDICATE"},
        {"pid max", [](FieldConfig &c) { c.pid = "18446744073709551615"; },
            "processID == 18446744073709551615"},
        {"category whole word",
            [](FieldConfig &c) {
                c.category = "Network";
                // The flag swaps CONTAINS[cd] for ==[cd]; the next row has the same text without
                // it.
                c.categoryWholeWordMatch = true;
            },
            R"(category ==[cd] "Network")"},
        {"category contains", [](FieldConfig &c) { c.category = "Network"; },
            R"(category CONTAINS[cd] "Network")"},
        {"library", [](FieldConfig &c) { c.library = "libnetwork.dylib"; },
            R"(senderImagePath CONTAINS[cd] "libnetwork.dylib")"},
        {"backslash", [](FieldConfig &c) { c.messageContains = R"(C:\temp)"; },
            R"(eventMessage CONTAINS[cd] "C:\\temp")"},
        {"quote", [](FieldConfig &c) { c.messageContains = R"("say \"hi\"")"; },
            R"(eventMessage CONTAINS[cd] "say \"hi\"")"},
        {"four clauses",
            [](FieldConfig &c) {
                c.messageTypes = {LogLevel::Error};
                c.pid = "42";
                c.subsystem = "com.apple.CFNetwork";
                c.messageContains = "timeout";
            },
            R"((messageType ==[c] "error") AND processID == 42 AND subsystem CONTAINS[cd] "com.apple.CFNetwork" AND eventMessage CONTAINS[cd] "timeout")"},
        {"clause order",
            [](FieldConfig &c) {
                // The fields are set in exactly the reverse of the expected order, which shows
                // that the compiler fixes the clause order and assignment order has no effect.
                c.messageContains = "m";
                c.activityID = "3";
                c.category = "c";
                c.subsystem = "s";
                c.threadID = "2";
                c.pid = "1";
                c.library = "l";
                c.process = "p";
                c.messageTypes = {LogLevel::Info};
            },
            R"((messageType ==[c] "info") AND processImagePath CONTAINS[cd] "p" AND senderImagePath CONTAINS[cd] "l" AND processID == 1 AND threadID == 2 AND subsystem CONTAINS[cd] "s" AND category CONTAINS[cd] "c" AND activityIdentifier == 3 AND eventMessage CONTAINS[cd] "m")"},
        {"raw mode is ignored",
            [](FieldConfig &c) {
                // compiledPredicate reads the fields even when the raw flag is set, so a caller
                // that wants the raw text has to check the flag itself.
                c.usesRawPredicate = true;
                c.rawPredicate = "TRUEPREDICATE";
                c.subsystem = "x";
            },
            R"(subsystem CONTAINS[cd] "x")"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(compiledPredicate(configWith(c.setUp)).toStdString(), std::string(c.expected))
            << c.name;
}

// The two answers are separate. Empty fields count as matching everything although
// compiledPredicate gives FALSEPREDICATE for them, whereas blank raw text and a raw FALSEPREDICATE
// are no-ops that do not match everything.
TEST(PredicateCompiler, NoOpAndMatchesEverything)
{
    const struct {
        const char *name;
        std::function<void(FieldConfig &)> setUp;
        bool noOp;
        bool everything;
    } cases[] = {
        {"empty fields", [](FieldConfig &) {}, true, true},
        {"invalid pid only", [](FieldConfig &c) { c.pid = "abc"; }, true, true},
        {"one field", [](FieldConfig &c) { c.subsystem = "x"; }, false, false},
        {"blank raw",
            [](FieldConfig &c) {
                c.usesRawPredicate = true;
                c.rawPredicate = "  \n";
            },
            true, false},
        {"raw truepredicate",
            [](FieldConfig &c) {
                c.usesRawPredicate = true;
                // Surrounding spaces and lower case do not hide the constant.
                c.rawPredicate = " truepredicate ";
            },
            true, true},
        {"raw FALSEPREDICATE",
            [](FieldConfig &c) {
                c.usesRawPredicate = true;
                c.rawPredicate = "FALSEPREDICATE";
            },
            true, false},
        {"raw predicate",
            [](FieldConfig &c) {
                c.usesRawPredicate = true;
                c.rawPredicate = R"(subsystem == “x”)";
            },
            false, false},
    };
    for (const auto &c : cases) {
        const FieldConfig config = configWith(c.setUp);
        EXPECT_EQ(isNoOpFilter(config), c.noOp) << c.name;
        EXPECT_EQ(matchesEverything(config), c.everything) << c.name;
    }
}

} // namespace

TEST(LanePredicates, Recompile)
{
    QList<LaneModel> lanes = LanePresets::defaultLanes(1000);
    // A marker text that the compiler would not produce, so a lane that was skipped shows up in
    // the checks below.
    lanes[0].predicate = QStringLiteral("stale");
    lanes[1].predicate = QStringLiteral("stale");
    // The copy takes over the stale text and the fields of lane 1, so both the raw flag and its
    // own predicate have to be set after copying.
    LaneModel raw = lanes[1];
    raw.fieldConfig.usesRawPredicate = true;
    raw.predicate = QStringLiteral("processID == 7");
    LaneModel empty = lanes[1];
    empty.fieldConfig = FieldConfig();
    // The two default lanes sit at 0 and 1, which puts these at indexes 2 and 3.
    lanes << raw << empty;
    recompilePredicates(lanes);
    // The first default lane becomes TRUEPREDICATE, unlike the appended lane with empty fields,
    // which becomes FALSEPREDICATE.
    EXPECT_EQ(lanes[0].predicate, "TRUEPREDICATE");
    EXPECT_EQ(lanes[1].predicate, compiledPredicate(lanes[1].fieldConfig));
    EXPECT_NE(lanes[1].predicate, "stale");
    // Raw text belongs to the user and cannot be rebuilt from the fields, so recompiling must
    // leave it as it was.
    EXPECT_EQ(lanes[2].predicate, "processID == 7");
    EXPECT_EQ(lanes[3].predicate, "FALSEPREDICATE");
}
