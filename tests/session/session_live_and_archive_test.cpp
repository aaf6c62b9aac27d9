// One lane definition shows the same entries in a live window (entries streamed by our log tool,
// filtered in the application) and in an archive window (the tool filters each page query):
// the search text read as the lane's message filter, and raw predicates over the tool's own
// keys.
#include "support/SessionHarness.h"

#include "filter/PredicateCompiler.h"
#include "sources/LogShowArchiveReader.h"
#include "sources/UnifiedLogStreamer.h"
#include "support/ArchiveFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The strings are pasted into JSON as they stand, so an entry must not hold a quote, a backslash
// or a control character.
struct FixtureEntry {
    const char *message;
    const char *subsystem;
    const char *processImagePath;
    const char *senderImagePath;
    int processID;
    int threadID;
};

// Entry n (from 1) has trace ID n.
const FixtureEntry fixtureEntries[] = {
    {"hello world", "com.example.net", "/usr/bin/alpha", "/usr/lib/libnet.so", 7, 5},
    {"Bye now", "com.example.net", "/usr/bin/beta", "/usr/lib/libnet.so", 8, 5},
    {"connexion réinitialisée", "com.example.net", "/usr/sbin/gamma", "/usr/lib/libnet.so", 7, 6},
    {"copied /usr/bin/tool", "com.example.ui", "/opt/delta", "/usr/lib/libui.so", 9, 6},
    {"hello and bye", "com.example.ui", "/usr/bin/beta", "/usr/lib/libui.so", 8, 5},
    {"nothing here", "com.example.ui", "/usr/sbin/beta", "/usr/lib/libbeta.so", 8, 6},
};
// The live wait compares the number of pending entries with this count, so it follows the table
// when an entry is added.
constexpr int fixtureCount = int(std::size(fixtureEntries));

// Writes one JSON object per line, in the form that both the feed and the archive file take, so
// the two windows read identical bytes.
QByteArray fixtureLines()
{
    QByteArray lines;
    for (int n = 1; n <= fixtureCount; ++n) {
        const FixtureEntry &e = fixtureEntries[n - 1];
        // The seconds are a literal 0 followed by n, so the times stay well formed and rising only
        // for entries 1 to 9; a tenth would give 10:00:010.
        lines += R"({"timestamp":"2026-12-18 10:00:0)" + QByteArray::number(n)
            + R"(.000000Z","messageType":"Default","eventMessage":")" + e.message
            + R"(","subsystem":")" + e.subsystem + R"(","category":"test","processImagePath":")"
            + e.processImagePath + R"(","senderImagePath":")" + e.senderImagePath
            + R"(","processID":)" + QByteArray::number(e.processID) + R"(,"threadID":)"
            + QByteArray::number(e.threadID) + R"(,"traceID":")"
            + QByteArray::number(n, 16).rightJustified(16, '0') + R"(","machTimestamp":1})" + "\n";
    }
    return lines;
}

QStringList expectedIDs(std::initializer_list<int> entries)
{
    QStringList ids;
    // The list keeps the order given, and the tests compare ordered lists, so the numbers must be
    // written in the order in which a lane shows its entries.
    for (int n : entries)
        ids << archiveEntryID(n);
    return ids;
}

// The name appears in the failure messages, and expected holds for the live and the archive window
// alike.
struct LaneCase {
    const char *name;
    LaneModel lane;
    QStringList expected;
};

// Starts from a raw lane and replaces its whole field configuration, so the predicate is derived
// from the fields and not from text. The search has to be in fieldConfig before the last step,
// because fieldModePredicate builds the predicate from that configuration.
LaneModel searchLane(
    const char *name, const FieldConfig &config, MatchMode mode, const char *search)
{
    LaneModel lane = rawLane(QString::fromUtf8(name), QString());
    lane.fieldConfig = config;
    lane.fieldConfig.messageContains = QString::fromUtf8(search);
    lane.matchMode = mode;
    lane.syncLocalSearchWithMessageFilter();
    lane.predicate = fieldModePredicate(lane.fieldConfig, lane.matchMode);
    return lane;
}

// Keeps the predicate exactly as written and stores the search beside it, without folding one into
// the other. The lane must therefore apply both: for the "raw search" case the predicate takes
// entries 4, 5 and 6, and "bye" leaves only 5.
LaneModel predicateLane(const char *name, const char *predicate, const char *search = "")
{
    LaneModel lane = rawLane(QString::fromUtf8(name), QString::fromUtf8(predicate));
    lane.localSearchText = QString::fromUtf8(search);
    lane.fieldConfig.messageContains = lane.localSearchText;
    return lane;
}

FieldConfig pid(const char *text)
{
    FieldConfig config;
    config.pid = QString::fromUtf8(text);
    return config;
}

// The expected lists are worked out by hand from the fixture table. For the first case, process 8
// owns entries 2, 5 and 6, and "hello or bye" drops 6. For "usr/bin", the process paths of 1, 2
// and 5 contain the text too, but only the message of 4 does. The process cases match the last
// part of the path, so "beta" takes both /usr/bin/beta and /usr/sbin/beta. The second test picks
// cases by index, so the first and fourth must keep their places.
QList<LaneCase> laneCases()
{
    const FieldConfig none;
    return {
        {"field syntax or", searchLane("or", pid("8"), MatchMode::Filtered, "hello or bye"),
            expectedIDs({2, 5})},
        {"field syntax and", searchLane("and", none, MatchMode::Filtered, "hello and bye"),
            expectedIDs({5})},
        {"quoted phrase", searchLane("phrase", none, MatchMode::All, "\"hello world\""),
            expectedIDs({1})},
        {"message only, not the process path", searchLane("path", none, MatchMode::All, "usr/bin"),
            expectedIDs({4})},
        {"diacritics and case ignored", searchLane("folded", none, MatchMode::All, "REINITIALISEE"),
            expectedIDs({3})},
        {"raw lane with a search", predicateLane("raw search", R"(subsystem ENDSWITH "ui")", "bye"),
            expectedIDs({5})},
        {"process", predicateLane("process", R"(process == "beta")"), expectedIDs({2, 5, 6})},
        {"not process", predicateLane("not process", R"(NOT (process == "beta"))"),
            expectedIDs({1, 3, 4})},
        {"composedMessage", predicateLane("composed", R"(composedMessage CONTAINS[c] "HELLO")"),
            expectedIDs({1, 5})},
        {"processIdentifier", predicateLane("pid", "processIdentifier == 7"), expectedIDs({1, 3})},
        {"threadIdentifier", predicateLane("tid", "threadIdentifier == 6"), expectedIDs({3, 4, 6})},
        {"sender", predicateLane("sender", R"(sender == "libbeta.so")"), expectedIDs({6})},
        {"size", predicateLane("size", "#size < 10"), expectedIDs({2})},
        {"traceIdentifier", predicateLane("trace", "traceIdentifier == 3"), expectedIDs({3})},
        {"logType and type",
            predicateLane("types", R"(logType == "Default" AND type == "logEvent")"),
            expectedIDs({1, 2, 3, 4, 5, 6})},
    };
}

// Holds the files, the lanes and the harness that both kinds of window share. Every window is
// built from the same lanes list, so a lane has one ID in the live window, in the archive window
// and in its case.
class LiveAndArchiveLanes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        tool = QStringLiteral(QUILLMERE_BINARY_DIR "/bin/quillmere-log");
        // Set before a window is built, so that the streamer and the archive reader find the built
        // tool when they start it.
        qputenv("QUILLMERE_LOG_TOOL", tool.toUtf8());
        archive = folder.filePath("lanes.logarchive");
        // The archive is a directory with the entries in a file inside it, while the feed below is
        // a plain file.
        ASSERT_TRUE(QDir().mkpath(archive));
        ASSERT_NO_FATAL_FAILURE(
            writeArchiveFile(QDir(archive).filePath("entries.ndjson"), fixtureLines()));
        feed = folder.filePath("feed.ndjson");
        ASSERT_NO_FATAL_FAILURE(writeArchiveFile(feed, fixtureLines()));
        // laneCases() is called once and its results are kept, so the IDs in cases and lanes
        // agree. The order is set before the lane is copied into lanes, which makes
        // lanes[c.lane.order] the lane of case c.
        for (int i = 0; const LaneCase &c : laneCases()) {
            cases.append(c);
            cases.back().lane.order = i++;
            lanes.append(cases.back().lane);
        }
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so what one test sets would reach the
        // next. Unsetting a variable that was not set does nothing.
        qunsetenv("QUILLMERE_LOG_TOOL");
        qunsetenv("QUILLMERE_LOG_FEED");
        qunsetenv("QUILLMERE_LOG_FEED_REPLAY");
    }

    // A live window that has taken in every fixture entry, streamed by the tool.
    std::unique_ptr<WindowViewModel> liveWindow()
    {
        // The feed variables must be in place before streaming starts, because a child process
        // takes its environment when it is launched.
        qputenv("QUILLMERE_LOG_FEED", feed.toUtf8());
        qputenv("QUILLMERE_LOG_FEED_REPLAY", "1");
        WindowViewModel::Services services = h.services();
        // The tool is a real process and runs in real time, so the streamer gets its own scheduler
        // and not the harness clock, which stands still until a test advances it.
        services.logStreamer = std::make_shared<UnifiedLogStreamer>(processTimers);
        auto session = std::make_unique<WindowViewModel>(liveDocument(lanes), services);
        session->startStreaming();
        QDeadlineTimer deadline(20s);
        // Nothing is flushed while the harness clock stands still, so the entries pile up as
        // pending and the count can reach the full fixture. Each pass waits at most 50 ms, and the
        // deadline ends a wait for a tool that sends too little.
        while (session->pendingEvents().size() < fixtureCount && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // An ASSERT needs a function that returns void, so a shortfall is recorded here and the
        // window is still returned.
        EXPECT_EQ(session->pendingEvents().size(), fixtureCount)
            << session->streamError().value_or("").toStdString();
        // Moves the pending entries into the lanes; before this step the lanes would show nothing.
        h.clock.advance(WindowViewModel::flushDelay);
        session->stopStreaming();
        return session;
    }

    // An archive window over the same entries, every lane's first page read by the tool.
    std::unique_ptr<WindowViewModel> archiveWindow()
    {
        WindowState document
            = makeDocument(SessionLogSource::logArchive, BaseFilter::Narrowing, lanes);
        document.logArchivePath = archive;
        WindowViewModel::Services services = h.services();
        services.archiveReader = std::make_shared<LogShowArchiveReader>(h.clock);
        auto session = std::make_unique<WindowViewModel>(document, services);
        session->startStreaming();
        QDeadlineTimer deadline(20s);
        // A lane stays in the loading set until its page has arrived, so an empty set means that
        // all the lanes are filled.
        while (!session->laneArchiveLoading().isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_TRUE(session->laneArchiveLoading().isEmpty());
        // The message is built only when the check fails, which is when streamError() holds a
        // value to read.
        EXPECT_FALSE(session->streamError()) << session->streamError()->toStdString();
        return session;
    }

    // Looks the lane up in the window's own document, because typing and committing change that
    // lane and leave the test's copy as it was. An unknown ID is recorded as a failure, so the
    // empty list cannot pass for a lane without matches.
    static QStringList shown(const WindowViewModel &session, const QUuid &laneID)
    {
        for (const LaneModel &lane : session.document().lanes) {
            if (lane.id == laneID)
                return idsOf(session.visibleEvents(lane));
        }
        ADD_FAILURE() << "no lane " << laneID.toString().toStdString();
        return {};
    }

    QTemporaryDir folder;
    QString tool;
    QString archive;
    QString feed;
    SessionHarness h;
    TimerScheduler processTimers;
    QList<LaneCase> cases;
    QList<LaneModel> lanes;
};

// Each window is compared with the written list and not with the other window, so two lanes that
// are wrong in the same way still fail.
TEST_F(LiveAndArchiveLanes, EachLaneShowsTheSameEntriesLiveAndInAnArchive)
{
    const auto live = liveWindow();
    const auto archived = archiveWindow();
    for (const LaneCase &c : cases) {
        EXPECT_EQ(shown(*live, c.lane.id), c.expected) << "live: " << c.name;
        EXPECT_EQ(shown(*archived, c.lane.id), c.expected) << "archive: " << c.name;
    }
}

// Takes one set of lanes through three stages, typed, committed and reloaded from JSON, and
// expects the same lists after each.
TEST_F(LiveAndArchiveLanes, TypingCommittingAndRelaunchingKeepWhatALiveLaneShows)
{
    // Typed into the search field of lanes that had none.
    for (LaneCase &c : cases) {
        LaneModel &lane = lanes[c.lane.order];
        if (lane.fieldConfig.usesRawPredicate)
            continue;
        // Only the window's lanes lose their search; cases keeps the text to type later. The
        // predicate is derived again so that no trace of the search stays in it, while other
        // fields remain: the first lane still filters on process 8.
        lane.fieldConfig.messageContains.clear();
        lane.localSearchText.clear();
        lane.predicate = fieldModePredicate(lane.fieldConfig, lane.matchMode);
    }
    // The entries are taken in before anything is typed, so the lists below must come from entries
    // that the window already holds.
    const auto live = liveWindow();
    for (const LaneCase &c : cases)
        live->setLocalSearchText(c.lane.id, c.lane.localSearchText);
    for (const LaneCase &c : cases)
        EXPECT_EQ(shown(*live, c.lane.id), c.expected) << "typed: " << c.name;

    for (const LaneModel &lane : live->document().lanes) {
        // Each lane is committed just as the document holds it, so the edit should leave the shown
        // entries alone.
        live->beginEditing(lane.id);
        ASSERT_EQ(live->commitEdit(lane, lane.matchMode == MatchMode::All), std::nullopt);
    }
    for (const LaneCase &c : cases)
        EXPECT_EQ(shown(*live, c.lane.id), c.expected) << "committed: " << c.name;

    // The next launch: the saved document, the same entries.
    const WindowState saved = live->document();
    const WindowViewModel::Events entries = live->sessionEventBuffer();
    ASSERT_EQ(entries.size(), fixtureCount);
    // The round trip through JSON drops whatever is not saved, so the next window depends on the
    // stored fields alone.
    const auto decoded = WindowState::fromJson(*saved.toJson());
    ASSERT_TRUE(decoded.has_value());
    const auto relaunched = h.make(*decoded);
    // The entries are handed over directly, so this stage needs neither the tool nor the feed.
    h.feed(*relaunched, entries);
    for (const LaneCase &c : cases)
        EXPECT_EQ(shown(*relaunched, c.lane.id), c.expected) << "relaunched: " << c.name;

    // Clearing the search shows what the lane's other filters take, from the session buffer.
    const QUuid pidLane = cases[0].lane.id;
    // Entry 6 belongs to process 8 but has neither word in its message, so it comes back once the
    // search is gone.
    relaunched->setLocalSearchText(pidLane, QString());
    EXPECT_EQ(shown(*relaunched, pidLane), expectedIDs({2, 5, 6}));
    const QUuid pathLane = cases[3].lane.id;
    // Text made only of spaces counts as no search, and this lane has no other filter, so all six
    // entries return.
    relaunched->setLocalSearchText(pathLane, QStringLiteral("  "));
    EXPECT_EQ(shown(*relaunched, pathLane), expectedIDs({1, 2, 3, 4, 5, 6}));
}

} // namespace
