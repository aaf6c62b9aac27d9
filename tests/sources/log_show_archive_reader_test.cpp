/*
 * Tests reading a page of entries from a log archive, layer by layer. A query becomes tool
 * arguments, a page is read by running the tool over wider and wider time spans until enough
 * entries are found, and a collector turns each run's output into the entries on the right side of
 * the anchor. Scripted answers replace the runs where only the widening matters, and a fake child
 * process stands in for the tool where failures, early stops and cancellation do. Entries are told
 * apart by time first and id second.
 */
#include "sources/LogShowArchiveReader.h"

#include "support/FakeChild.h"
#include "support/ManualScheduler.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <csignal>
#include <ctime>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Script = FakeChild::Script;

// 2026-03-01 12:00:00 UTC.
const LogArchiveTime noon{std::chrono::seconds(1772366400)};

// Makes one line of tool output. The trace and the fixed machine time form the id, so trace "a"
// gives the entry "a-1".
QByteArray entryLine(LogArchiveTime time, const QByteArray &trace, const QByteArray &message = "m")
{
    const auto micros = time.time_since_epoch().count();
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(micros / 1000, QTimeZone::utc());
    // The microseconds are padded to six digits, as a fraction needs its leading zeros: 5 becomes
    // 000005, while half a second is 500000.
    const QByteArray stamp = utc.toString("yyyy-MM-dd HH:mm:ss").toLatin1() + '.'
        + QByteArray::number(micros % 1000000).rightJustified(6, '0') + "+0000";
    return R"({"timestamp":")" + stamp + R"(","messageType":"Default","eventMessage":")" + message
        + R"(","traceID":")" + trace + R"(","machTimestamp":1})";
}

QStringList ids(const QList<LogEventPtr> &page)
{
    QStringList result;
    for (const auto &event : page)
        result << event->id;
    return result;
}

LogArchiveQuery queryWith(LogArchiveAnchor anchor, qint64 limit, QString predicate = {},
    LogStreamLevel level = LogStreamLevel::Default)
{
    return {std::move(predicate), level, std::move(anchor), limit};
}

TEST(ShowArguments, LevelsPredicateAndBoundsByAnchor)
{
    const QStringList head{"show", "--archive", "/a/x.logarchive", "--style", "ndjson"};
    // The half second is there to be lost: the arguments carry whole seconds, so the bounds below
    // say 12:00:00.
    const LogArchiveCursor cursor{noon + 500ms, "ID"};
    struct Case {
        LogArchiveQuery query;
        std::optional<qint64> span;
        QStringList tail;
    };
    // Without a span, only the side given by the anchor is bounded. With one, the other bound is
    // the span away: 1800 seconds before 12:00:00 is 11:30:00. The predicate is trimmed and passed
    // on unless it is blank or exactly TRUEPREDICATE; the lower-case form is passed like any
    // other. An around anchor gives no bounds, since it is split into two reads before arguments
    // are made.
    const std::vector<Case> cases{
        {queryWith(LogArchiveAnchor::end(), 5), std::nullopt, {}},
        {queryWith(LogArchiveAnchor::end(), 5), 300, {"--last", "5m"}},
        {queryWith(LogArchiveAnchor::end(), 5, {}, LogStreamLevel::Info), 60,
            {"--info", "--last", "1m"}},
        {queryWith(LogArchiveAnchor::end(), 5, {}, LogStreamLevel::Debug), std::nullopt,
            {"--debug", "--info"}},
        {queryWith(LogArchiveAnchor::end(), 5, "  TRUEPREDICATE \n"), std::nullopt, {}},
        {queryWith(LogArchiveAnchor::end(), 5, "   "), std::nullopt, {}},
        {queryWith(LogArchiveAnchor::end(), 5, " truepredicate "), std::nullopt,
            {"--predicate", "truepredicate"}},
        {queryWith(LogArchiveAnchor::end(), 5, " subsystem == \"a\"\n"), std::nullopt,
            {"--predicate", "subsystem == \"a\""}},
        {queryWith(LogArchiveAnchor::before(cursor), 5), std::nullopt,
            {"--end", "2026-03-01 12:00:00"}},
        {queryWith(LogArchiveAnchor::before(cursor), 5), 1800,
            {"--end", "2026-03-01 12:00:00", "--start", "2026-03-01 11:30:00"}},
        {queryWith(LogArchiveAnchor::after(cursor), 5), std::nullopt,
            {"--start", "2026-03-01 12:00:00"}},
        {queryWith(LogArchiveAnchor::after(cursor), 5), 86400,
            {"--start", "2026-03-01 12:00:00", "--end", "2026-03-02 12:00:00"}},
        {queryWith(LogArchiveAnchor::around(noon), 5), 60, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            LogShowArchiveReader::showArguments("/a/x.logarchive", c.query, c.span), head + c.tail)
            << c.tail.join(' ').toStdString();
}

TEST(ShowArguments, DurationsOfTheSpans)
{
    QStringList durations;
    for (const qint64 span : LogShowArchiveReader::spans)
        durations << LogShowArchiveReader::durationArgument(span);
    // The spans run from one minute to seven days, each written in the largest unit that fits.
    EXPECT_EQ(durations, (QStringList{"1m", "5m", "30m", "4h", "1d", "7d"}));
    EXPECT_EQ(LogShowArchiveReader::durationArgument(0), "1m");
    // Durations are cut down to whole units: 7199 seconds is one second short of two hours and
    // gives 1h. Zero is raised to one minute.
    EXPECT_EQ(LogShowArchiveReader::durationArgument(7199), "1h");
    EXPECT_EQ(LogShowArchiveReader::durationArgument(172799), "1d");
}

// Switches the zone of the whole process for one scope. The destructor sets UTC and not the zone
// found before, so guards cannot be nested.
class ZoneGuard {
public:
    explicit ZoneGuard(const char *zone)
    {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~ZoneGuard()
    {
        qputenv("TZ", "UTC");
        ::tzset();
    }
};

TEST(ShowArguments, DatesAreLocalTimeInTheCurrentZone)
{
    const LogArchiveTime fraction = noon + 999999us;
    EXPECT_EQ(LogShowArchiveReader::dateArgument(fraction), "2026-03-01 12:00:00");
    ZoneGuard zone("America/New_York");
    EXPECT_EQ(LogShowArchiveReader::dateArgument(fraction), "2026-03-01 07:00:00");
    // Summer time (EDT) begins on 2026-03-08 at 07:00 UTC.
    EXPECT_EQ(LogShowArchiveReader::dateArgument(LogArchiveTime(std::chrono::seconds(1772953200))),
        "2026-03-08 03:00:00");
    // One second before the change the clock still shows 01:59:59; the next second reads 03:00:00.
    EXPECT_EQ(LogShowArchiveReader::dateArgument(LogArchiveTime(std::chrono::seconds(1772953199))),
        "2026-03-08 01:59:59");
    // Before 1970 the fraction is still dropped towards the earlier second.
    EXPECT_EQ(
        LogShowArchiveReader::dateArgument(LogArchiveTime(-1500000us)), "1969-12-31 18:59:58");
}

// Widening and the around split, with runs played by a script.
class ReadPage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Plays back prepared answers in place of tool runs and records what each run was asked for.
    // Once the answers are used up, further runs find nothing, so an empty list stands for an
    // archive without matches.
    LogArchivePageResult read(
        const LogArchiveQuery &query, std::vector<LogArchivePageResult> answers)
    {
        // Points into the parameter, which was taken by value and so lives until the read returns.
        auto next = answers.begin();
        return LogShowArchiveReader::readPage(
            folder.path(), query,
            [&](const QStringList &arguments, const LogArchiveQuery &runQuery) {
                runs.push_back({arguments, runQuery});
                if (next == answers.end())
                    return LogArchivePageResult(QList<LogEventPtr>());
                return *next++;
            },
            [&] { return cancelAfterRuns && runs.size() >= *cancelAfterRuns; });
    }

    // All entries share the time noon and differ only in id: prefix "a" gives a0-1, a1-1 and so
    // on.
    static QList<LogEventPtr> events(int count, QByteArray prefix = "e")
    {
        QList<LogEventPtr> result;
        for (int i = 0; i < count; ++i)
            result << std::make_shared<const LogEvent>(
                *LogEvent::fromNdjsonLine(entryLine(noon, prefix + QByteArray::number(i))));
        return result;
    }

    struct Run {
        QStringList arguments;
        LogArchiveQuery query;
    };
    QTemporaryDir folder;
    std::vector<Run> runs;
    // Left empty, the read is never cancelled. With a value, it counts as cancelled once that many
    // runs are recorded.
    std::optional<size_t> cancelAfterRuns;
};

TEST_F(ReadPage, MissingArchiveFailsEvenForTheFalsePredicate)
{
    // The shared helper always passes an existing folder, so this test calls readPage itself. The
    // missing archive must be noticed before the predicate shortcut, which would otherwise answer
    // with an empty page.
    const auto result = LogShowArchiveReader::readPage(
        folder.filePath("gone.logarchive"), queryWith(LogArchiveAnchor::end(), 5, "FALSEPREDICATE"),
        [&](const QStringList &, const LogArchiveQuery &) { return LogArchivePageResult(); },
        [] { return false; });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().archiveError(), LogArchiveError::missingArchive());
}

TEST_F(ReadPage, FalsePredicateRunsNothing)
{
    const auto result = read(queryWith(LogArchiveAnchor::end(), 5, " FALSEPREDICATE\n"), {});
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->isEmpty());
    EXPECT_TRUE(runs.empty());
}

TEST_F(ReadPage, FullFirstRunIsTheWholeRead)
{
    const auto result = read(queryWith(LogArchiveAnchor::end(), 3), {events(3)});
    ASSERT_EQ(runs.size(), 1u);
    // The first five arguments are the fixed head with the archive path and style; only what
    // follows depends on the query.
    EXPECT_EQ(runs[0].arguments.mid(5), (QStringList{"--last", "1m"}));
    EXPECT_EQ(result->size(), 3);
}

TEST_F(ReadPage, ShortRunWidensAndOnlyTheLastRunCounts)
{
    const auto result
        = read(queryWith(LogArchiveAnchor::end(), 3), {events(2, "a"), events(4, "b")});
    // Two entries fall short of the limit of 3, so the span widens from one minute to five. The
    // wider run covers the narrower one, and joining the two pages would give entries twice.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].arguments.mid(5), (QStringList{"--last", "5m"}));
    EXPECT_EQ(ids(*result).front(), "b0-1");
}

TEST_F(ReadPage, SparsePredicateEndsWithAnUnboundedRun)
{
    const auto result = read(queryWith(LogArchiveAnchor::before({noon, "x"}), 10), {});
    // Six spans and then one run without a span. The widest bounded run starts seven days before 1
    // March, on 22 February.
    ASSERT_EQ(runs.size(), 7u);
    EXPECT_EQ(runs[5].arguments.mid(5),
        (QStringList{"--end", "2026-03-01 12:00:00", "--start", "2026-02-22 12:00:00"}));
    EXPECT_EQ(runs[6].arguments.mid(5), (QStringList{"--end", "2026-03-01 12:00:00"}));
    EXPECT_TRUE(result.has_value());
}

TEST_F(ReadPage, LimitZeroStopsAfterTheFirstSpan)
{
    read(queryWith(LogArchiveAnchor::end(), 0), {});
    // An empty page already satisfies a limit of zero, so there is no reason to widen.
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(ReadPage, FailedRunEndsTheWidening)
{
    const auto result = read(queryWith(LogArchiveAnchor::end(), 3),
        {std::unexpected(LogArchiveError::queryFailed("log: broken"))});
    // A failure is final: a wider span is not tried, and the tool's text reaches the caller.
    EXPECT_EQ(runs.size(), 1u);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().archiveError().description(), "log: broken");
}

TEST_F(ReadPage, CancellationBetweenRunsStopsTheWidening)
{
    cancelAfterRuns = 2;
    const auto result = read(queryWith(LogArchiveAnchor::end(), 3), {});
    EXPECT_EQ(runs.size(), 2u);
    // The two runs did succeed, but an unfinished read must report the cancellation and not a
    // short page.
    EXPECT_TRUE(isCancellation(result));
}

TEST_F(ReadPage, AroundTakesEntriesAtOrBeforeThenFillsWithLaterOnes)
{
    // Two at or before the moment on the first run (all seven spans give two), three after.
    std::vector<LogArchivePageResult> answers(7, events(2, "old"));
    answers.push_back(events(3, "new"));
    const auto result = read(queryWith(LogArchiveAnchor::around(noon), 5), answers);
    ASSERT_EQ(runs.size(), 8u);
    // The largest possible id puts the cursor behind every entry at noon itself. Such entries then
    // fall into the earlier part and cannot appear in both.
    const LogArchiveCursor middle{noon, LogArchiveCursor::maxEventIDSentinel()};
    EXPECT_EQ(runs[0].query.anchor, LogArchiveAnchor::before(middle));
    EXPECT_EQ(runs[7].query.anchor, LogArchiveAnchor::after(middle));
    // The second part asks only for what is still lacking, 5 - 2 = 3.
    EXPECT_EQ(runs[7].query.limit, 3);
    EXPECT_EQ(ids(*result), (QStringList{"old0-1", "old1-1", "new0-1", "new1-1", "new2-1"}));
}

TEST_F(ReadPage, AroundWithAFullFirstPartRunsOnce)
{
    const auto result = read(queryWith(LogArchiveAnchor::around(noon), 2), {events(2)});
    // The entries at or before the moment fill the limit of 2, so no later ones are fetched.
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(result->size(), 2);
}

struct CollectCase {
    const char *name;
    LogArchiveQuery query;
    QByteArray output;
    QStringList expected;
};

// Found by GoogleTest through the argument type, so a failure shows the case's name instead of its
// raw bytes.
void PrintTo(const CollectCase &value, std::ostream *out)
{
    *out << value.name;
}

class Collect : public ::testing::TestWithParam<CollectCase> { };

TEST_P(Collect, KeepsTheEntriesOnTheRightSideWithinTheLimit)
{
    // Fed in small pieces, so lines and characters are split across chunks.
    LineCollector collector(GetParam().query);
    const QByteArray &output = GetParam().output;
    // Seven bytes is shorter than any entry line, so the collector has to join pieces. The last
    // piece is cut to what is left.
    for (qsizetype at = 0; at < output.size(); at += 7)
        collector.consume(
            QByteArrayView(output).sliced(at, std::min<qsizetype>(7, output.size() - at)));
    // Only finish handles a last line that has no line feed after it.
    EXPECT_EQ(ids(collector.finish()), GetParam().expected);
}

QByteArray lines(std::initializer_list<QByteArray> list)
{
    QByteArray result;
    for (const QByteArray &line : list)
        result += line + '\n';
    return result;
}

// After the cursor (noon, b-1) the entry c-1 at noon still counts because its id is greater; a-1
// one second later fills the limit of 2 and z-1 is left out. Before a cursor the same comparison
// keeps a-1 at the cursor's time and drops b-1 itself. A broken character at the end of the output
// is dropped with its line, and a limit of zero is treated as one.
INSTANTIATE_TEST_SUITE_P(Table, Collect,
    ::testing::Values(
        CollectCase{"end_keeps_the_newest", queryWith(LogArchiveAnchor::end(), 3),
            lines({entryLine(noon, "a"), entryLine(noon + 1s, "b"), entryLine(noon + 2s, "c"),
                entryLine(noon + 3s, "d"), entryLine(noon + 4s, "e")}),
            {"c-1", "d-1", "e-1"}},
        CollectCase{"after_keeps_greater_ids_at_the_cursor_time_then_the_first",
            queryWith(LogArchiveAnchor::after({noon, "b-1"}), 2),
            lines({entryLine(noon, "a"), entryLine(noon, "b"), entryLine(noon, "c"),
                entryLine(noon + 1s, "a"), entryLine(noon + 2s, "z")}),
            {"c-1", "a-1"}},
        CollectCase{"before_keeps_strictly_earlier_newest",
            queryWith(LogArchiveAnchor::before({noon + 1s, "b-1"}), 5),
            lines({entryLine(noon, "x"), entryLine(noon + 1s, "a"), entryLine(noon + 1s, "b"),
                entryLine(noon + 1s, "c")}),
            {"x-1", "a-1"}},
        CollectCase{"last_line_without_line_feed_kept", queryWith(LogArchiveAnchor::end(), 5),
            lines({entryLine(noon, "a")}) + entryLine(noon + 1s, "b"), {"a-1", "b-1"}},
        CollectCase{"non_entry_lines_skipped", queryWith(LogArchiveAnchor::end(), 5),
            lines({"Filtering the log data using \"x\"", "", entryLine(noon, "a"), "{\"x\":1}",
                "{broken", entryLine(noon, "b\xE2\x82\xAC")})
                + "\xE2\x82",
            {"a-1", "b\u20AC-1"}},
        CollectCase{"limit_zero_keeps_one", queryWith(LogArchiveAnchor::end(), 0),
            lines({entryLine(noon, "a"), entryLine(noon, "b")}), {"b-1"}}),
    [](const auto &info) { return std::string(info.param.name); });

// One run of a real child.
class ShowRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // The run blocks until the child is done and uses no archive, as the fake child ignores what
    // it is asked.
    LogArchivePageResult run(const Script &script)
    {
        FakeChild::install(script, folder.filePath("record"));
        return runLogShow(
            FakeChild::program(), {"show"}, queryWith(LogArchiveAnchor::end(), 5), control);
    }

    QTemporaryDir folder;
    // Shared by the runs of one test and never cancelled here, so no result may look like a
    // cancellation.
    LogShowRunControl control;
};

TEST_F(ShowRun, FailuresCarryTheToolsErrorText)
{
    struct Case {
        Script script;
        QString description;
    };
    // The tool's own text is used where there is some, with its line end removed and invalid bytes
    // replaced. Without text, a fixed sentence or the signal number has to explain the failure.
    const std::vector<Case> cases{
        {Script().err("log: archive not sorted at line 3\n").exitWith(65),
            "log: archive not sorted at line 3"},
        {Script().exitWith(1), "Log archive query failed."},
        {Script().err("bad \xFF text").exitWith(1),
            QStringLiteral("bad ") + QChar(0xFFFD) + " text"},
        // Dying of a signal without being cancelled is a failure, never a cancellation.
        {Script().err("out of memory").dieBySignal(SIGKILL),
            "The log tool ended by signal 9: out of memory"},
        {Script().dieBySignal(SIGSEGV), "The log tool ended by signal 11."},
    };
    for (const Case &c : cases) {
        const auto result = run(c.script);
        ASSERT_FALSE(result.has_value());
        ASSERT_FALSE(result.error().isCancellation());
        EXPECT_EQ(result.error().archiveError().description(), c.description);
    }
}

TEST_F(ShowRun, SuccessGivesTheEntriesAndIgnoresErrorText)
{
    // The second entry is cut after 20 bytes with a pause between, so it reaches the reader in
    // separate pieces and must be joined.
    const auto result = run(Script()
            .err("note\n")
            .out(entryLine(noon, "a") + "\n" + entryLine(noon, "b").left(20))
            .pause(20)
            .out(entryLine(noon, "b").mid(20))
            .exitWith(0));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(ids(*result), (QStringList{"a-1", "b-1"}));
}

TEST_F(ShowRun, CompletePageAfterTheCursorStopsTheToolEarly)
{
    // The child neither exits nor obeys SIGTERM, so the run can return only by ending the tool by
    // force once the page is full.
    FakeChild::install(Script()
                           .out(entryLine(noon, "a") + "\n" + entryLine(noon + 1s, "b") + "\n"
                               + entryLine(noon + 2s, "c") + "\n")
                           .ignoreTerm()
                           .hang(),
        folder.filePath("record"));
    const auto result = runLogShow(FakeChild::program(), {"show"},
        queryWith(LogArchiveAnchor::after({noon, "a-1"}), 2), control);
    // Stopping the tool on purpose is a success, although the child did not exit by itself.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(ids(*result), (QStringList{"b-1", "c-1"}));
}

TEST_F(ShowRun, LaunchFailureIsAQueryFailure)
{
    const auto result = runLogShow(
        folder.filePath("absent"), {"show"}, queryWith(LogArchiveAnchor::end(), 5), control);
    ASSERT_FALSE(result.has_value());
    // The text comes from the system and differs between machines, so only its presence is
    // checked.
    EXPECT_FALSE(result.error().archiveError().message().isEmpty());
}

// The whole asynchronous read through a real child.
class ArchiveRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        archive = folder.filePath("x.logarchive");
        // An empty file is enough: the reader wants the archive to exist, and its content is never
        // read by the fake child.
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        qputenv("QUILLMERE_LOG_TOOL", FakeChild::program().toUtf8());
    }
    void TearDown() override { qunsetenv("QUILLMERE_LOG_TOOL"); }

    QString record() const { return folder.filePath("record"); }

    QTemporaryDir folder;
    QString archive;
    // Time moves only when a test advances it, so the delay before a kill can be checked without
    // waiting.
    ManualScheduler scheduler;
    LogShowArchiveReader reader{scheduler};
    QObject context;
};

TEST_F(ArchiveRead, DeliversThePageOnTheCallersThread)
{
    FakeChild::install(
        Script().out(entryLine(noon, "a") + "\n" + entryLine(noon, "b") + "\n"), record());
    std::optional<LogArchivePageResult> result;
    reader.readEvents(archive, queryWith(LogArchiveAnchor::end(), 2), &context,
        [&](const LogArchivePageResult &r) {
            // The work runs elsewhere, but the callback must come in the thread of the context
            // object.
            EXPECT_EQ(QThread::currentThread(), context.thread());
            result = r;
        });
    // The event loop has not run yet, so a result here would mean the callback was called before
    // readEvents returned.
    EXPECT_FALSE(result.has_value()) << "never from inside the call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(ids(**result), (QStringList{"a-1", "b-1"}));
}

TEST_F(ArchiveRead, CancelTerminatesTheChildAndKillsOneThatIgnoresIt)
{
    for (const bool stubborn : {false, true}) {
        // A record left from the first round would make the wait below succeed before the second
        // child has started.
        QFile::remove(record());
        Script script;
        if (stubborn)
            script.ignoreTerm();
        FakeChild::install(script.out(entryLine(noon, "a") + "\n").hang(), record());
        std::optional<LogArchivePageResult> result;
        auto task = reader.readEvents(archive, queryWith(LogArchiveAnchor::end(), 2), &context,
            [&](const LogArchivePageResult &r) { result = r; });
        // The record shows that the child is up and has set its signal handling; a cancel before
        // that would not test the termination.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return FakeChild::readRecord(record()).has_value(); }, 20000));
        const qint64 pid = FakeChild::readRecord(record())->pid;
        task->cancel();
        if (stubborn) {
            // SIGTERM has had no effect, so a kill is scheduled two seconds later. Until the clock
            // is advanced the child must still be alive.
            EXPECT_EQ(scheduler.nextDelay(), std::optional<Scheduler::Duration>(2s));
            EXPECT_TRUE(FakeChild::processIsAlive(pid));
            scheduler.advance(2s);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        EXPECT_TRUE(isCancellation(*result));
        // The result may arrive only after the child is gone, so that no process outlives its
        // read.
        EXPECT_FALSE(FakeChild::processIsAlive(pid));
        // Moves past the delay once more, so that a kill still scheduled for the ended child would
        // fire within this test.
        scheduler.advance(2s);
    }
}

} // namespace
