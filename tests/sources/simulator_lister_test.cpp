/*
 * Checks SimctlSimulatorLister on two levels: its parsing functions with tables of JSON and
 * runtime keys, and a whole listing with a scripted child in place of the runner. The child is
 * chosen through the environment variable QUILLMERE_SIM_RUNNER, state shared by the whole test
 * program, which the fixture sets and removes around each test. Answers come through a callback
 * bound to a context object, so the tests wait in the event loop, and the time limit runs on a
 * scheduler advanced by hand.
 */
#include "sources/SimctlSimulatorLister.h"

#include "sources/SourcesThreadPool.h"
#include "support/FakeChild.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Script = FakeChild::Script;

struct ParseCase {
    const char *name;
    QByteArray json;
    QList<SimulatorDevice> expected;
};

void PrintTo(const ParseCase &value, std::ostream *out)
{
    *out << value.name;
}

class ParseDevices : public ::testing::TestWithParam<ParseCase> { };

TEST_P(ParseDevices, KeepsBootedDevicesWithIdAndNameInOrder)
{
    EXPECT_EQ(SimctlSimulatorLister::parseDevices(GetParam().json), GetParam().expected);
}

const char *const iOS17 = "com.apple.CoreSimulator.SimRuntime.iOS-17-2";

// Input of the wrong shape gives an empty list, not an error, and one bad entry is skipped without
// losing its neighbours. Sorting compares text, not version numbers: "iOS 17.2" and "iOS 18.0"
// come before "iOS 9.3" because "1" is less than "9", and "iPad" precedes "iPhone" because "a" is
// less than "h".
INSTANTIATE_TEST_SUITE_P(Table, ParseDevices,
    ::testing::Values(ParseCase{"no_devices", R"({"devices":{}})", {}},
        ParseCase{"not_json", "simctl: error", {}},
        ParseCase{"top_level_array", R"([{"devices":{}}])", {}},
        ParseCase{"no_devices_key", R"({"runtimes":{}})", {}},
        ParseCase{"devices_not_an_object", R"({"devices":[]})", {}},
        ParseCase{"runtime_value_not_an_array_skipped",
            R"({"devices":{"a.SimRuntime.iOS-1":{"udid":"X"},
                      "b.SimRuntime.iOS-2":[{"udid":"U","name":"N","state":"Booted"}]}})",
            {{"U", "N", "iOS 2"}}},
        ParseCase{"state_must_be_exactly_booted",
            R"({"devices":{"k":[{"udid":"A","name":"a","state":"booted"},
                                      {"udid":"B","name":"b","state":"Shutdown"},
                                      {"udid":"C","name":"c","state":true},
                                      {"udid":"D","name":"d","state":"Booted"}]}})",
            {{"D", "d", "k"}}},
        ParseCase{"udid_and_name_must_be_non_empty_strings",
            R"({"devices":{"k":[{"udid":"","name":"a","state":"Booted"},
                                      {"name":"b","state":"Booted"},
                                      {"udid":"C","name":"","state":"Booted"},
                                      {"udid":7,"name":"d","state":"Booted"},
                                      "not an object",
                                      {"udid":"E","name":"e","state":"Booted"}]}})",
            {{"E", "e", "k"}}},
        ParseCase{"sorted_by_runtime_then_name_in_scalar_order",
            R"({"devices":{
                      "x.SimRuntime.iOS-9-3":[{"udid":"1","name":"A","state":"Booted"}],
                      "x.SimRuntime.iOS-18-0":[{"udid":"2","name":"A","state":"Booted"}],
                      "x.SimRuntime.iOS-17-2":[{"udid":"3","name":"iPhone","state":"Booted"},
                                               {"udid":"4","name":"iPad","state":"Booted"}]}})",
            {{"4", "iPad", "iOS 17.2"}, {"3", "iPhone", "iOS 17.2"}, {"2", "A", "iOS 18.0"},
                {"1", "A", "iOS 9.3"}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReadableRuntime, Table)
{
    // Only the part after "SimRuntime." counts, or the whole key if that is absent. It is split at
    // hyphens and empty pieces are dropped; the first piece is the name and the others are joined
    // by dots, so "a-b-c" becomes "a b.c". With no piece left, as in "--", the text stays as it
    // is.
    const std::vector<std::pair<QString, QString>> cases{
        {iOS17, "iOS 17.2"},
        {"com.apple.CoreSimulator.SimRuntime.watchOS-10", "watchOS 10"},
        {"Plain", "Plain"},
        {"a-b-c", "a b.c"},
        {"SimRuntime.--", "--"},
        {"x.SimRuntime.iOS--17--", "iOS 17"},
        {"local.SimRuntime.Debian-12", "Debian 12"},
    };
    for (const auto &[key, expected] : cases)
        EXPECT_EQ(SimctlSimulatorLister::readableRuntime(key), expected) << key.toStdString();
}

class SimulatorListerRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The lister is a member and so exists before SetUp runs; it has to look at the variable
        // when a listing is requested, not when it is constructed.
        qputenv("QUILLMERE_SIM_RUNNER", FakeChild::program().toUtf8());
    }
    void TearDown() override { qunsetenv("QUILLMERE_SIM_RUNNER"); }

    // The outer optional is empty only if no answer came in time; the inner result tells a list
    // from an error. Callers therefore check both layers before they unwrap with a double star.
    std::optional<SimulatorListResult> list(const Script &script)
    {
        FakeChild::install(script, folder.filePath("record"));
        std::optional<SimulatorListResult> result;
        lister.bootedSimulators(&context, [&](const SimulatorListResult &r) { result = r; });
        // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        return result;
    }

    QTemporaryDir folder;
    ManualScheduler scheduler;
    SimctlSimulatorLister lister{scheduler};
    QObject context;
};

TEST_F(SimulatorListerRun, RunsTheRunnerWithTheListArgumentsAndParsesItsAnswer)
{
    const QByteArray answer
        = R"({"devices":{"local.SimRuntime.Debian-12":[{"udid":"U-1","name":"Box","state":"Booted"}]}})";
    const auto result = list(Script().out(answer).exitWith(0));
    ASSERT_TRUE(result && result->has_value());
    EXPECT_EQ(**result, (QList<SimulatorDevice>{{"U-1", "Box", "Debian 12"}}));
    EXPECT_EQ(FakeChild::readRecord(folder.filePath("record"))->arguments,
        (QStringList{"simctl", "list", "devices", "booted", "-j"}));
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "the time limit is cancelled once the answer is in";
}

TEST_F(SimulatorListerRun, FailingRunnerGivesAnEmptyList)
{
    // The output names a valid booted device, so the empty list proves that a non-zero exit
    // discards the output. It still counts as an answer, unlike a runner that cannot be started.
    const auto result = list(Script()
            .out(R"({"devices":{"k":[{"udid":"U","name":"N","state":"Booted"}]}})")
            .err("simctl: broken")
            .exitWith(1));
    ASSERT_TRUE(result && result->has_value());
    EXPECT_TRUE((*result)->isEmpty());
}

TEST_F(SimulatorListerRun, MuchErrorTextDoesNotBlockTheRunner)
{
    // More than a pipe holds: a listing that never read standard error would hang here.
    const auto result = list(Script()
            .repeatErr(300000, "w")
            .out(R"({"devices":{"k":[{"udid":"U","name":"N","state":"Booted"}]}})")
            .exitWith(0));
    // Error text alone does not spoil a listing: with exit status 0 the device is kept.
    ASSERT_TRUE(result && result->has_value());
    EXPECT_EQ((*result)->size(), 1);
}

TEST_F(SimulatorListerRun, MissingRunnerIsALaunchError)
{
    // Replaces the path set in SetUp with one that does not exist in the fresh folder; TearDown
    // removes either.
    qputenv("QUILLMERE_SIM_RUNNER", folder.filePath("absent").toUtf8());
    const auto result = list(Script());
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->has_value());
}

TEST_F(SimulatorListerRun, HungRunnerIsKilledAtTheTimeLimit)
{
    // Does not go through list(), which would wait for an answer that comes only once the test
    // moves the clock.
    FakeChild::install(Script().ignoreTerm().hang(), folder.filePath("record"));
    std::optional<SimulatorListResult> result;
    lister.bootedSimulators(&context, [&](const SimulatorListResult &r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return FakeChild::readRecord(folder.filePath("record")).has_value(); }, 20000));
    const qint64 pid = FakeChild::readRecord(folder.filePath("record"))->pid;
    ASSERT_EQ(scheduler.nextDelay(), std::optional<Scheduler::Duration>(10s));
    // Nine seconds must leave the listing open; the tenth reaches the limit.
    scheduler.advance(9s);
    EXPECT_FALSE(result.has_value());
    scheduler.advance(1s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
    ASSERT_FALSE(result->has_value());
    EXPECT_TRUE(result->error().message.contains("10 seconds"));
    // Checked without waiting: the child must already be gone when the error is delivered.
    EXPECT_FALSE(FakeChild::processIsAlive(pid));
}

TEST_F(SimulatorListerRun, DestroyedContextGetsNoCall)
{
    FakeChild::install(Script().out(R"({"devices":{}})"), {});
    bool called = false;
    // Hides the fixture's context, because this one has to be destroyed before the answer arrives.
    auto context = std::make_unique<QObject>();
    lister.bootedSimulators(context.get(), [&](const SimulatorListResult &) { called = true; });
    context.reset();
    // The order matters: first the work in the pool ends, then any call it queued is processed.
    // Without both steps the flag could be false merely because the answer was still on its way.
    sourcesThreadPool().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
