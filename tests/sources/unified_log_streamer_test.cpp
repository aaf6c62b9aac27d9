/*
 * Tests the arguments, the off switch and the life cycle of log streams that run as child
 * processes. The real log tool is replaced by FakeChild, which follows an installed script and
 * records its arguments and process id in a file. Each streaming test installs the script first,
 * then starts the stream, connects to it and lets QTest::qWaitFor run the event loop until the
 * expected result shows up.
 */
#include "sources/UnifiedLogStreamer.h"

#include "support/FakeChild.h"
#include "support/ManualScheduler.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Script = FakeChild::Script;

TEST(StreamArguments, Table)
{
    const QStringList base{"stream", "--style", "ndjson", "--level"};
    struct Case {
        LogStreamLevel level;
        std::optional<QString> predicate;
        QStringList tail;
    };
    // No predicate pair is expected for a missing or blank predicate, for the exact
    // FALSEPREDICATE, or for TRUEPREDICATE in either letter case, even with blanks around it.
    const std::vector<Case> cases{
        {LogStreamLevel::Debug, std::nullopt, {"debug", "--source"}},
        {LogStreamLevel::Info, QString(), {"info", "--source"}},
        {LogStreamLevel::Default, QString("   "), {"default", "--source"}},
        {LogStreamLevel::Debug, QString("FALSEPREDICATE"), {"debug", "--source"}},
        {LogStreamLevel::Debug, QString(" TRUEPREDICATE "), {"debug", "--source"}},
        {LogStreamLevel::Debug, QString("truepredicate"), {"debug", "--source"}},
        // Only the exact spelling of the false predicate means "nothing".
        {LogStreamLevel::Debug, QString("falsepredicate"),
            {"debug", "--source", "--predicate", "falsepredicate"}},
        // A narrowing predicate is passed unchanged, blanks and all.
        {LogStreamLevel::Info, QString(" subsystem == \"a\" "),
            {"info", "--source", "--predicate", " subsystem == \"a\" "}},
        {LogStreamLevel::Info, QString("-x"), {"info", "--source", "--predicate", "-x"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LogStreamProcess::streamArguments(c.level, c.predicate), base + c.tail)
            << c.predicate.value_or("(none)").toStdString();
}

TEST(StreamingSwitch, OnlyTheValueOneTurnsStreamingOff)
{
    const std::vector<std::pair<std::optional<QByteArray>, bool>> cases{{std::nullopt, false},
        {"1", true}, {"true", false}, {"0", false}, {"", false}, {" 1", false}};
    // The comparison is exact: "true" and " 1" leave streaming on, just like an unset variable.
    for (const auto &[value, disabled] : cases) {
        if (value)
            qputenv("QUILLMERE_DISABLE_STREAMING", *value);
        else
            qunsetenv("QUILLMERE_DISABLE_STREAMING");
        EXPECT_EQ(streamingDisabledByEnvironment(), disabled)
            << value.value_or("(unset)").constData();
    }
    qunsetenv("QUILLMERE_DISABLE_STREAMING");
}

class UnifiedLogStreamerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The streamer member is already built when this runs, so the tests rely on the tool path
        // being looked up later than construction.
        qputenv("QUILLMERE_LOG_TOOL", FakeChild::program().toUtf8());
    }
    void TearDown() override { qunsetenv("QUILLMERE_LOG_TOOL"); }

    QTemporaryDir folder;
    // The streamer is given the scheduler when it is built, so the scheduler must be declared
    // before it.
    ManualScheduler scheduler;
    UnifiedLogStreamer streamer{scheduler};
};

TEST_F(UnifiedLogStreamerTest, HostStreamRunsTheLogToolWithTheStreamArguments)
{
    const QString record = folder.filePath("record");
    FakeChild::install(Script().out("{\"a\":1}\n").exitWith(0), record);
    std::vector<LogStreamResult> results;
    streamer.setTerminationHandler([&](const LogStreamResult &r) { results.push_back(r); });
    auto stream = streamer.hostStream(LogStreamLevel::Info, QString("process == \"x\""));
    LogLines lines;
    QObject::connect(stream.get(), &LogLineStream::linesReceived,
        [&](const LogLines &batch) { lines += batch; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !results.empty(); }, 20000));
    EXPECT_EQ(lines, LogLines{"{\"a\":1}"});
    EXPECT_EQ(FakeChild::readRecord(record)->arguments,
        LogStreamProcess::streamArguments(LogStreamLevel::Info, QString("process == \"x\"")));
}

TEST_F(UnifiedLogStreamerTest, StopStopsWhateverRunsNow)
{
    const QString record = folder.filePath("record");
    // The child prints one line and then stays, so it does not end by itself and only the stop can
    // finish the test.
    FakeChild::install(Script().out("ready\n").hang(), record);
    std::vector<LogStreamResult> results;
    streamer.setTerminationHandler([&](const LogStreamResult &r) { results.push_back(r); });
    auto stream = streamer.processStream(FakeChild::program(), {"simctl", "spawn", "U", "log"});
    bool finished = false;
    QObject::connect(stream.get(), &LogLineStream::finished, [&] { finished = true; });
    // Waiting for the record proves that the child has started; stopping earlier could leave no
    // process id to check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FakeChild::readRecord(record).has_value(); }, 20000));
    EXPECT_EQ(
        FakeChild::readRecord(record)->arguments, (QStringList{"simctl", "spawn", "U", "log"}));
    streamer.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
    const qint64 pid = FakeChild::readRecord(record)->pid;
    // The finished signal and the end of the process are separate events, so the process id is
    // polled as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FakeChild::processIsAlive(pid); }, 20000));
    // A stop that was asked for must not reach the termination handler, unlike the child's own
    // exit in the test above.
    EXPECT_TRUE(results.empty());
}

} // namespace
