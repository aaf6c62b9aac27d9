/*
 * Drives LogStreamProcess with a scripted child program and checks the two ways out of it: lines
 * and the end of the stream arrive through a LogLineStream, the outcome through the termination
 * handler. The fixture installs a script, launches the child and gathers the first in a Consumer
 * and the second in results, which stays empty unless a test calls installHandler. Children run in
 * real time, so tests wait in the Qt event loop, while the delay before a kill runs on a
 * ManualScheduler that the test advances. A record file in a temporary folder tells which
 * arguments and pid the child had.
 */
#include "sources/LogStreamProcess.h"

#include "support/FakeChild.h"
#include "support/ManualScheduler.h"

#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Script = FakeChild::Script;

// One consumer of one stream: collects what reaches the main thread.
struct Consumer {
    std::unique_ptr<LogLineStream> stream;
    LogLines lines;
    int batches = 0;
    bool finished = false;
};

class LogStreamProcessTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a folder
    // for its record.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    std::unique_ptr<Consumer> start(const Script &script, const QStringList &arguments = {})
    {
        FakeChild::install(script, recordPath());
        return startProgram(FakeChild::program(), arguments);
    }

    std::unique_ptr<Consumer> startProgram(const QString &program, const QStringList &arguments)
    {
        auto consumer = std::make_unique<Consumer>();
        auto [stream, sink] = LogLineSink::create();
        consumer->stream = std::move(stream);
        // Both connections are made before the launch, so even a start that fails at once cannot
        // finish the stream unseen. The lambdas hold the raw Consumer pointer, which stays valid
        // when the unique_ptr is returned; a reference to the local variable would dangle.
        QObject::connect(consumer->stream.get(), &LogLineStream::linesReceived,
            [c = consumer.get()](const LogLines &lines) {
                c->lines += lines;
                ++c->batches;
            });
        QObject::connect(consumer->stream.get(), &LogLineStream::finished,
            [c = consumer.get()] { c->finished = true; });
        process.start(sink, program, arguments);
        return consumer;
    }

    void installHandler()
    {
        process.setTerminationHandler(
            [this](const LogStreamResult &result) { results.push_back(result); });
    }

    // Runs the event loop until the condition holds, which lets signals and handler calls arrive
    // meanwhile. The 20 seconds are spent in full only when a test is about to fail.
    bool waitFor(const std::function<bool()> &condition)
    {
        return QTest::qWaitFor(condition, 20000);
    }

    QString recordPath() const { return folder.filePath("record"); }
    // Empty as long as no child has left a record, which is how a test can show that nothing was
    // started.
    std::optional<FakeChild::Record> record() const { return FakeChild::readRecord(recordPath()); }

    QTemporaryDir folder;
    // Declared before process, which is built on it: members are destroyed in reverse order, so
    // the scheduler outlives the process.
    ManualScheduler scheduler;
    LogStreamProcess process{scheduler};
    std::vector<LogStreamResult> results;
};

TEST_F(LogStreamProcessTest, PassesTheArgumentVectorUnchanged)
{
    // A shell in between would split at the semicolon, strip the quotes, lose the empty argument
    // or expand the last one. The child has to see six arguments, byte for byte.
    const QStringList arguments{
        "stream", "--predicate", "subsystem == \"a b\"; rm -rf /", "-x", "", "$(HOME)"};
    auto consumer = start(Script().exitWith(0), arguments);
    ASSERT_TRUE(waitFor([&] { return consumer->finished; }));
    ASSERT_TRUE(record());
    EXPECT_EQ(record()->arguments, arguments);
}

struct OutputCase {
    const char *name;
    Script script;
    LogLines expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failures instead of the raw bytes of the struct.
void PrintTo(const OutputCase &value, std::ostream *out)
{
    *out << value.name;
}

class StreamOutput : public LogStreamProcessTest,
                     public ::testing::WithParamInterface<OutputCase> { };

TEST_P(StreamOutput, DeliversTheLinesOfTheChildInOrder)
{
    installHandler();
    auto consumer = start(GetParam().script);
    // Waits for both signals, since the lines and the outcome travel separately. These scripts set
    // no exit status, and the expected outcome is still success.
    ASSERT_TRUE(waitFor([&] { return consumer->finished && !results.empty(); }));
    EXPECT_EQ(consumer->lines, GetParam().expected);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results.front().has_value());
}

// The pauses let the parts of a line arrive in separate reads. For "price" the first part ends in
// E2, the lead byte of a three-byte character, which has to be held until 82 AC complete it. At
// the end of the output such a byte is dropped without adding a line, whereas FF can never start a
// character and becomes EF BF BD (U+FFFD). The literal with FF is cut in two because "b" would
// otherwise be read as another hex digit. The last case sends 200000 lines of 11 bytes, 2.2 MB,
// far more than a pipe holds.
INSTANTIATE_TEST_SUITE_P(Table, StreamOutput,
    ::testing::Values(OutputCase{"last_line_without_line_feed",
                          Script().out("a\n").pause(30).out("b"), {"a", "b"}},
        OutputCase{"empty_line_kept", Script().out("a\n\nb\n"), {"a", "", "b"}},
        OutputCase{"carriage_return_kept", Script().out("a\r\nb\r\n"), {"a\r", "b\r"}},
        OutputCase{"line_split_over_chunks", Script().out("{\"a\":").pause(30).out("1}\nx\n"),
            {"{\"a\":1}", "x"}},
        OutputCase{"character_split_one_and_two",
            Script().out("price \xE2").pause(30).out("\x82\xAC\n"), {"price \xE2\x82\xAC"}},
        OutputCase{"lone_lead_byte_at_the_end_dropped", Script().out("ok\n\xE2"), {"ok"}},
        OutputCase{"invalid_bytes_replaced",
            Script().out("a\xFF"
                         "b\n"),
            {"a\xEF\xBF\xBD"
             "b"}},
        OutputCase{"many_lines_none_lost", Script().repeat(200000, "0123456789\n"),
            LogLines(200000, "0123456789")}),
    [](const auto &info) { return std::string(info.param.name); });

struct ExitCase {
    const char *name;
    Script script;
    std::optional<QString> failure; // the description; nothing for success
};

void PrintTo(const ExitCase &value, std::ostream *out)
{
    *out << value.name;
}

class StreamExit : public LogStreamProcessTest, public ::testing::WithParamInterface<ExitCase> { };

TEST_P(StreamExit, ReportsHowTheChildEnded)
{
    installHandler();
    auto consumer = start(GetParam().script);
    // Waits for the outcome alone: waiting for the end of the stream as well would hide a handler
    // that was called too early.
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    EXPECT_TRUE(consumer->finished) << "the stream ends before the end is reported";
    ASSERT_EQ(results.size(), 1u);
    if (GetParam().failure) {
        ASSERT_FALSE(results.front().has_value());
        EXPECT_EQ(results.front().error().kind, LogStreamError::Kind::processExited);
        EXPECT_EQ(results.front().error().description(), *GetParam().failure);
    } else {
        EXPECT_TRUE(results.front().has_value());
    }
}

// A signal is reported by its number in place of an exit code: SIGKILL gives 9 and SIGTERM gives
// 15. Error text matters only for a failure and is trimmed at its ends, so the line feed before
// "last words" stays. Those 60011 bytes fit into a default Linux pipe of 64 KiB, so the child can
// be gone before its text has been read.
INSTANTIATE_TEST_SUITE_P(Table, StreamExit,
    ::testing::Values(
        ExitCase{"status_0_with_error_text_is_success", Script().err("warning\n").exitWith(0), {}},
        ExitCase{
            "status_1_without_error_text", Script().exitWith(1), "Log stream exited with code 1."},
        ExitCase{"error_text_trimmed", Script().err("  boom\n").exitWith(2),
            "Log stream exited with code 2: boom"},
        ExitCase{"invalid_error_text_kept_with_replacement", Script().err("bad \xFF\n").exitWith(3),
            QStringLiteral("Log stream exited with code 3: bad ") + QChar(0xFFFD)},
        ExitCase{"error_text_written_just_before_the_end_is_read_whole",
            Script().out("x\n").err(QByteArray(60000, 'e')).err("\nlast words").exitWith(4),
            QStringLiteral("Log stream exited with code 4: ") + QString(60000, u'e')
                + QStringLiteral("\nlast words")},
        ExitCase{"killed_by_a_signal_without_a_stop", Script().dieBySignal(SIGKILL),
            "Log stream exited with code 9."},
        ExitCase{"terminated_from_outside", Script().err("bye").dieBySignal(SIGTERM),
            "Log stream exited with code 15: bye"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LogStreamProcessTest, LastOutputBeforeAFailureReachesTheConsumerFirst)
{
    installHandler();
    auto consumer = start(Script().repeat(50000, "line\n").out("tail").exitWith(1));
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    // 50000 full lines and the unfinished "tail" make 50001. There is no further wait after the
    // outcome, so each line must have been delivered before the handler ran.
    ASSERT_EQ(consumer->lines.size(), 50001);
    EXPECT_EQ(consumer->lines.back(), "tail");
    EXPECT_TRUE(consumer->finished);
}

// A consumer that only watches its stream must not be left waiting when no child ever existed, so
// the stream finishes here too.
TEST_F(LogStreamProcessTest, LaunchFailureFinishesTheStreamAndReportsTheReason)
{
    installHandler();
    auto consumer = startProgram(folder.filePath("no-such-program"), {});
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    EXPECT_TRUE(consumer->finished);
    ASSERT_FALSE(results.front().has_value());
    EXPECT_EQ(results.front().error().kind, LogStreamError::Kind::launchFailed);
    EXPECT_TRUE(results.front().error().description().startsWith("Failed to start log stream: "));
    EXPECT_FALSE(process.isRunning());
}

// The kernel refuses to start a program with a single argument longer than 128 KiB or with
// arguments longer than its limit in all (E2BIG): a base filter can be that long.
TEST_F(LogStreamProcessTest, ArgumentsTooLongForTheKernelAreALaunchFailureWithItsReason)
{
    // The first case has one argument of 204800 characters, above the 131072 bytes allowed for
    // one. In the second each argument is only 1 KiB, but 4096 of them make 4 MiB, so it is the
    // limit on the total that refuses them.
    const struct {
        const char *what;
        QStringList arguments;
    } cases[] = {
        {"one long argument", {QStringLiteral("--predicate"), QString(200 * 1024, u'x')}},
        {"many arguments", QStringList(4096, QString(1024, u'y'))},
    };
    for (const auto &c : cases) {
        // Without clearing, the wait below would return at once on the result of the previous
        // case. The same process object is started again, so a failed launch must leave it ready
        // for another.
        results.clear();
        installHandler();
        FakeChild::install(Script().out("never").exitWith(0), recordPath());
        auto consumer = startProgram(FakeChild::program(), c.arguments);
        ASSERT_TRUE(waitFor([&] { return !results.empty(); })) << c.what;
        EXPECT_TRUE(consumer->finished) << c.what;
        EXPECT_TRUE(consumer->lines.isEmpty()) << c.what;
        ASSERT_FALSE(results.front().has_value()) << c.what;
        EXPECT_EQ(results.front().error().kind, LogStreamError::Kind::launchFailed) << c.what;
        const QString text = results.front().error().description();
        EXPECT_TRUE(text.startsWith("Failed to start log stream: ")) << text.toStdString();
        EXPECT_TRUE(text.contains("longer than")) << text.toStdString();
        EXPECT_FALSE(process.isRunning()) << c.what;
        EXPECT_FALSE(record().has_value()) << c.what << ": nothing was started";
    }
}

TEST_F(LogStreamProcessTest, SecondStartWhileRunningEndsAtOnceAndLeavesTheFirstRunning)
{
    installHandler();
    auto first = start(Script().out("ready\n").hang());
    ASSERT_TRUE(waitFor([&] { return !first->lines.isEmpty(); }));
    // A refused start must not change the generation, or a stop holding the number of the first
    // launch would no longer match it.
    const quint64 generation = process.generation();

    // The refusal shows only in the second stream, which finishes without lines; the handler hears
    // nothing, as the first child is still running.
    auto second = start(Script().out("other\n"));
    ASSERT_TRUE(waitFor([&] { return second->finished; }));
    EXPECT_TRUE(second->lines.isEmpty());
    EXPECT_FALSE(first->finished);
    EXPECT_TRUE(process.isRunning());
    EXPECT_EQ(process.generation(), generation);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(FakeChild::processIsAlive(record()->pid));
}

TEST_F(LogStreamProcessTest, StopEndsTheStreamWithoutReportAndARestartWorks)
{
    installHandler();
    // When a child ends by itself, text without a line feed is delivered as a last line; after a
    // stop it is not.
    auto consumer = start(Script().out("a\npartial").hang());
    ASSERT_TRUE(waitFor([&] { return !consumer->lines.isEmpty(); }));
    // Read before the restart, which launches another child with the same record path.
    const qint64 pid = record()->pid;

    process.stop(process.generation());
    ASSERT_TRUE(waitFor([&] { return consumer->finished; }));
    EXPECT_EQ(consumer->lines, LogLines{"a"}) << "the unfinished line is dropped";
    ASSERT_TRUE(waitFor([&] { return !FakeChild::processIsAlive(pid); }));
    EXPECT_FALSE(process.isRunning());

    auto again = start(Script().out("b\n").exitWith(0));
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    EXPECT_EQ(again->lines, LogLines{"b"});
    ASSERT_EQ(results.size(), 1u) << "only the second launch reports";
    EXPECT_TRUE(results.front().has_value());
}

// A stop takes effect only with the current generation, so a late one meant for an earlier launch
// cannot end the child that runs now.
TEST_F(LogStreamProcessTest, StaleStopDoesNothing)
{
    auto consumer = start(Script().out("a\n").hang());
    ASSERT_TRUE(waitFor([&] { return !consumer->lines.isEmpty(); }));
    process.stop(process.generation() - 1);
    EXPECT_TRUE(process.isRunning());
    process.stop(process.generation());
}

TEST_F(LogStreamProcessTest, ChildIgnoringTerminationIsKilledTwoSecondsAfterTheStop)
{
    installHandler();
    // The script ignores SIGTERM before it prints, so once "ready" has arrived the stop cannot end
    // the child by the signal alone.
    auto consumer = start(Script().ignoreTerm().out("ready\n").hang());
    ASSERT_TRUE(waitFor([&] { return !consumer->lines.isEmpty(); }));
    const qint64 pid = record()->pid;

    process.stop(process.generation());
    ASSERT_EQ(scheduler.nextDelay(), std::optional<Scheduler::Duration>(2s));
    // One millisecond short of the two seconds the kill is still pending and the child alive; the
    // next millisecond triggers it.
    scheduler.advance(1999ms);
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    EXPECT_TRUE(FakeChild::processIsAlive(pid));
    scheduler.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return !FakeChild::processIsAlive(pid); }));
    EXPECT_TRUE(results.empty()) << "a stopped child never reaches the handler";
}

TEST_F(LogStreamProcessTest, ConsumerCancellingStopsTheChild)
{
    installHandler();
    auto consumer = start(Script().out("ready\n").hang());
    ASSERT_TRUE(waitFor([&] { return !consumer->lines.isEmpty(); }));
    const qint64 pid = record()->pid;
    consumer->stream->cancel();
    // The process counts as stopped as soon as cancel returns, before the child is really gone.
    // Unlike a stop, cancelling does not signal the end to the consumer that asked for it.
    EXPECT_FALSE(process.isRunning());
    ASSERT_TRUE(waitFor([&] { return !FakeChild::processIsAlive(pid); }));
    EXPECT_FALSE(consumer->finished);
    EXPECT_TRUE(results.empty());
}

TEST_F(LogStreamProcessTest, DestroyingTheStreamStopsTheChild)
{
    auto consumer = start(Script().out("ready\n").hang());
    ASSERT_TRUE(waitFor([&] { return !consumer->lines.isEmpty(); }));
    const qint64 pid = record()->pid;
    consumer->stream.reset();
    ASSERT_TRUE(waitFor([&] { return !FakeChild::processIsAlive(pid); }));
}

TEST_F(LogStreamProcessTest, HandlerIsReplaced)
{
    int firstCalls = 0;
    process.setTerminationHandler([&](const LogStreamResult &) { ++firstCalls; });
    installHandler();
    auto consumer = start(Script().exitWith(5));
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    EXPECT_EQ(firstCalls, 0);
}

// Uses no fixture, because the process has to be destroyed in the middle of the test while the
// scheduler and the sink live on.
TEST(LogStreamProcessLifetime, DestroyingTheProcessStopsItsChild)
{
    QTemporaryDir folder;
    const QString recordPath = folder.filePath("record");
    FakeChild::install(Script().ignoreTerm().hang(), recordPath);
    ManualScheduler scheduler;
    auto [stream, sink] = LogLineSink::create();
    {
        LogStreamProcess process(scheduler);
        process.start(sink, FakeChild::program(), {});
        // Waits until the child has left its record, so that a running child is there to be
        // stopped and its pid can be read afterwards.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return FakeChild::readRecord(recordPath).has_value(); }, 20000));
    }
    const qint64 pid = FakeChild::readRecord(recordPath)->pid;
    EXPECT_TRUE(sink->isFinished());
    // The child ignores SIGTERM, so only the delayed kill ends it. That kill must work although
    // the process object that scheduled it no longer exists.
    scheduler.advance(2s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !FakeChild::processIsAlive(pid); }, 20000));
}

} // namespace
