// The sources against our real log tool and simulator runner.
#include "sources/LogShowArchiveReader.h"
#include "sources/SimctlSimulatorLister.h"
#include "sources/ToolPaths.h"
#include "sources/UnifiedLogStreamer.h"

#include "support/ArchiveFixture.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <ctime>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The tools are taken from the build tree, so the tests run the programs of this build and not
// ones found on the path.
QString tool(const char *name)
{
    return QStringLiteral(QUILLMERE_BINARY_DIR "/bin/") + QLatin1String(name);
}

// Points the sources at the built tools through environment variables and gives each test its own
// folder. The environment belongs to the whole process, so variables that steer the tools are
// cleared before each test.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        qputenv("QUILLMERE_LOG_TOOL", tool("quillmere-log").toUtf8());
        qputenv("QUILLMERE_SIM_RUNNER", tool("quillmere-xcrun").toUtf8());
        for (const char *name :
            {"QUILLMERE_LOG_FEED", "QUILLMERE_LOG_FEED_REPLAY", "QUILLMERE_LOG_JOURNAL_DIR",
                "QUILLMERE_LOG_JOURNAL_NAMESPACE", "QUILLMERE_SIM_DEVICE_UDID"})
            qunsetenv(name);
    }

    QTemporaryDir folder;
    ManualScheduler scheduler;
};

TEST_F(EndToEnd, LiveStreamFromAFeedReachesTheMainThreadInOrder)
{
    const QString feed = folder.filePath("feed.ndjson");
    QByteArray content;
    const LogArchiveTime start{std::chrono::seconds(1772366400)};
    // Even entries say "drop" and odd ones "keep", so the predicate below must let exactly 10000
    // of the 20000 through.
    for (qint64 i = 0; i < 20000; ++i)
        content += archiveLine(start + std::chrono::milliseconds(i), i, i % 2 ? "keep" : "drop");
    writeArchiveFile(feed, content);
    qputenv("QUILLMERE_LOG_FEED", feed.toUtf8());
    qputenv("QUILLMERE_LOG_FEED_REPLAY", "1");

    UnifiedLogStreamer streamer(scheduler);
    auto stream = streamer.hostStream(LogStreamLevel::Default, QString("eventMessage == \"keep\""));
    QStringList ids;
    bool offMainThread = false;
    // Connected without a context object, the lambda runs in whichever thread emits the signal.
    // That is what makes the thread check meaningful.
    QObject::connect(stream.get(), &LogLineStream::linesReceived, [&](const LogLines &lines) {
        offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        for (const QByteArray &line : lines) {
            auto event = LogEvent::fromNdjsonLine(line);
            // Inside the lambda a failed assertion only leaves the lambda; the test then fails at
            // the wait, for lack of ids.
            ASSERT_TRUE(event) << line.constData();
            ids << event->id;
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ids.size() >= 10000; }, 60000)) << ids.size();
    EXPECT_FALSE(offMainThread);
    ASSERT_EQ(ids.size(), 10000);
    // The kept entries are the odd ones: position 0 holds entry 1, position 1 holds entry 3, and
    // the last position holds entry 19999.
    for (qint64 i = 0; i < 10000; ++i)
        ASSERT_EQ(ids[i], archiveEntryID(2 * i + 1));
    streamer.stop();
}

// Pages back from the end to the start and forward again through an archive whose entries
// share timestamps in groups, with gaps that make the reader widen its spans.
class ArchivePaging : public EndToEnd, public ::testing::WithParamInterface<const char *> {
protected:
    static constexpr qint64 entries = 100000;
    // Much smaller than the archive, so that a full pass takes 13 pages: twelve of 8000 and one of
    // 4000.
    static constexpr qint64 pageLimit = 8000;

    void SetUp() override
    {
        EndToEnd::SetUp();
        // Set before the first read, because the log tool is given its bounds in local time and
        // inherits the zone from this process.
        qputenv("TZ", GetParam());
        ::tzset();
        archive = folder.filePath("big.logarchive");
        QByteArray content;
        content.reserve(entries * 150);
        // The first block of entries runs from 2026-11-01 05:30 to 06:30 UTC: the New York clock
        // goes back from 02:00 EDT to 01:00 EST at 06:00 UTC, inside it.
        LogArchiveTime time{std::chrono::seconds(1793403000)};
        // Forty entries in a row share one time, which makes 2500 groups, and every 20000 entries
        // a gap of 30 hours begins a new block. The first gap is added at entry 0, so the start
        // value lies 30 hours before the first entry. Within a block the 499 steps of 7.250001
        // seconds cover about one hour.
        for (qint64 i = 0; i < entries; ++i) {
            if (i % 40 == 0)
                time += i % 20000 == 0 ? std::chrono::hours(30) : 7250001us;
            content += archiveLine(time, i);
        }
        writeArchiveFile(archive, content);
    }
    // The zone is process-wide, so later tests need it put back to UTC.
    void TearDown() override
    {
        qputenv("TZ", "UTC");
        ::tzset();
    }

    // Makes the asynchronous read look like a plain call by running the event loop until the
    // result is there. A failed read records a test failure and returns an empty page, which also
    // ends the paging loops.
    QList<LogEventPtr> page(const LogArchiveQuery &query)
    {
        std::optional<LogArchivePageResult> result;
        reader.readEvents(
            archive, query, &context, [&](const LogArchivePageResult &r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 120000));
        if (!result || !result->has_value()) {
            ADD_FAILURE() << "page failed";
            return {};
        }
        return **result;
    }

    // The id is needed next to the time: with forty entries at one moment, the time alone could
    // not say where inside the group a page stopped.
    static LogArchiveCursor cursorOf(const LogEventPtr &event)
    {
        return {event->timestamp, event->id};
    }

    QString archive;
    LogShowArchiveReader reader{scheduler};
    QObject context;
};

TEST_P(ArchivePaging, SeesEveryEntryExactlyOnceInBothDirections)
{
    QList<LogEventPtr> newest
        = page({"TRUEPREDICATE", LogStreamLevel::Default, LogArchiveAnchor::end(), pageLimit});
    ASSERT_EQ(newest.size(), pageLimit);

    // Backwards: each page ends right before the oldest entry seen so far.
    QStringList backwards;
    // A page runs from oldest to newest, so it is appended in reverse to keep the whole list going
    // back in time.
    for (auto it = newest.rbegin(); it != newest.rend(); ++it)
        backwards << (*it)->id;
    LogEventPtr oldest = newest.front();
    // Reaching the start takes 13 rounds, the last of them empty. The cap of 100 keeps a reader
    // that never gets there from looping for ever.
    for (int pages = 0; pages < 100; ++pages) {
        const auto older = page({"TRUEPREDICATE", LogStreamLevel::Default,
            LogArchiveAnchor::before(cursorOf(oldest)), pageLimit});
        if (older.isEmpty())
            break;
        for (auto it = older.rbegin(); it != older.rend(); ++it)
            backwards << (*it)->id;
        oldest = older.front();
    }
    ASSERT_EQ(backwards.size(), entries);
    // The right total could still hide one entry seen twice and another missed; the set rules that
    // out.
    ASSERT_EQ(QSet<QString>(backwards.begin(), backwards.end()).size(), entries);
    EXPECT_EQ(backwards.back(), archiveEntryID(0));

    // Forwards from the oldest: each page starts right after the newest entry seen so far.
    QStringList forwards{oldest->id};
    LogEventPtr last = oldest;
    for (int pages = 0; pages < 100; ++pages) {
        const auto newer = page({"TRUEPREDICATE", LogStreamLevel::Default,
            LogArchiveAnchor::after(cursorOf(last)), pageLimit});
        if (newer.isEmpty())
            break;
        for (const auto &event : newer)
            forwards << event->id;
        last = newer.back();
    }
    ASSERT_EQ(forwards.size(), entries);
    // The same order must come out both ways, also inside groups with equal times.
    for (qint64 i = 0; i < entries; ++i)
        ASSERT_EQ(forwards[i], backwards[entries - 1 - i]) << i;
}

// Test names may not contain a slash, so the second zone becomes America_New_York.
INSTANTIATE_TEST_SUITE_P(Zones, ArchivePaging, ::testing::Values("UTC", "America/New_York"),
    [](const auto &info) { return QString(info.param).replace('/', '_').toStdString(); });

TEST_F(EndToEnd, SimulatorListSpawnAndShutdownEndTheStreamAsAFailure)
{
    const QString feed = folder.filePath("device.ndjson");
    const LogArchiveTime start{std::chrono::seconds(1772366400)};
    writeArchiveFile(feed, archiveLine(start, 1, "hello") + archiveLine(start + 1s, 2, "world"));
    const QString registry = folder.filePath("simulators.json");
    // Only D-1 is booted, so only it may be listed. Both %1 marks are filled with the same feed
    // path by the single arg call.
    writeArchiveFile(registry,
        QStringLiteral(R"({"devices":{"local.SimRuntime.Debian-12":[
        {"udid":"D-1","name":"Phone","state":"Booted","log":{"feed":"%1","replay":true}},
        {"udid":"D-2","name":"Tablet","state":"Shutdown","log":{"feed":"%1"}}]}})")
            .arg(feed)
            .toUtf8());
    qputenv("QUILLMERE_SIM_REGISTRY", registry.toUtf8());

    SimctlSimulatorLister lister(scheduler);
    std::optional<SimulatorListResult> listed;
    QObject context;
    lister.bootedSimulators(&context, [&](const SimulatorListResult &r) { listed = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.has_value(); }, 20000));
    ASSERT_TRUE(listed->has_value());
    ASSERT_EQ(**listed, (QList<SimulatorDevice>{{"D-1", "Phone", "Debian 12"}}));

    UnifiedLogStreamer streamer(scheduler);
    std::optional<LogStreamResult> ended;
    streamer.setTerminationHandler([&](const LogStreamResult &r) { ended = r; });
    QStringList arguments{"simctl", "spawn", "D-1", "log"};
    arguments += LogStreamProcess::streamArguments(LogStreamLevel::Default, std::nullopt);
    auto stream = streamer.processStream(ToolPaths::simulatorRunner(), arguments);
    LogLines lines;
    QObject::connect(stream.get(), &LogLineStream::linesReceived,
        [&](const LogLines &batch) { lines += batch; });
    // Both lines must be in before the shutdown; otherwise the end of the stream could come ahead
    // of them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines.size() == 2; }, 20000));

    QProcess shutdown;
    shutdown.start(ToolPaths::simulatorRunner(), {"simctl", "shutdown", "D-1"});
    ASSERT_TRUE(shutdown.waitForFinished(20000));
    ASSERT_EQ(shutdown.exitCode(), 0) << shutdown.readAllStandardError().constData();

    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 20000));
    // The log process ends with code 1 once its device is shut down, and that must arrive as an
    // error, not as a normal end.
    ASSERT_FALSE(ended->has_value());
    EXPECT_EQ(ended->error().kind, LogStreamError::Kind::processExited);
    EXPECT_EQ(ended->error().description(),
        "Log stream exited with code 1: log: device D-1 is no longer booted");
    // The fixture does not clear this variable, so the test does it itself.
    qunsetenv("QUILLMERE_SIM_REGISTRY");
}

} // namespace
