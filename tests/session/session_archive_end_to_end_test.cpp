// An archive window over a 100,000-entry archive, read through our log tool: every lane pages
// from its newest page to its oldest entry and back again at the edges a scrolling list reaches,
// all lanes at once, and sees each entry of its own filter exactly once each way, in order.
#include "support/SessionHarness.h"

#include "sources/LogShowArchiveReader.h"
#include "support/ArchiveFixture.h"

#include <QDir>
#include <QEventLoop>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr qint64 entryCount = 100000;

// Process, level and subsystem repeat with different periods, so that the lanes below take
// overlapping subsets whose page boundaries seldom line up. The window's base filter keeps the
// two com.quillmere subsystems, a quarter of the archive: each page read still has the tool read
// the archive up to its page, while the lane without a filter pages through 25,000 entries, which
// keeps the walk within a minute under the sanitizers.
const QByteArray processes[] = {"/usr/sbin/sshd", "/usr/sbin/crond", "/usr/libexec/mdnsd"};
const QByteArray levels[] = {"Default", "Info", "Debug", "Error", "Fault"};
const QByteArray subsystems[]
    = {"com.quillmere.net", "org.example.ui", "org.example.sync", "com.quillmere.store",
        "org.example.cache", "org.example.auth", "org.example.mail", "org.example.print"};

qint64 subsystemOf(qint64 i)
{
    return (i / 10) % 8;
}

bool baseTakes(qint64 i)
{
    return subsystemOf(i) == 0 || subsystemOf(i) == 3;
}

bool isAudit(qint64 i)
{
    return i % 4999 == 17;
}

// Four entries share each timestamp, so pages often end inside a group of equal times; the
// second half of the archive starts three hours after the first ends, so pages across the gap
// make the reader widen its spans.
ArchiveEntry fixtureEntry(qint64 i)
{
    const LogArchiveTime start{std::chrono::seconds(1793403000)};
    ArchiveEntry entry;
    entry.time = start + (i / 4) * 100ms + (i >= entryCount / 2 ? 3h : 0h);
    entry.trace = i;
    entry.message = "request " + QByteArray::number(i)
        + (isAudit(i)        ? " audit"
                : i % 7 == 0 ? " slow"
                             : " ok");
    entry.messageType = levels[i % 5];
    entry.processImagePath = processes[i % 3];
    entry.subsystem = subsystems[subsystemOf(i)];
    return entry;
}

// The archive is a folder with one ndjson file.
void writeFixtureArchive(const QString &folder)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    QByteArray content;
    content.reserve(entryCount * 220);
    for (qint64 i = 0; i < entryCount; ++i)
        content += archiveLine(fixtureEntry(i));
    writeArchiveFile(QDir(folder).filePath("entries.ndjson"), content);
}

LaneModel fieldLane(const QString &title, const FieldConfig &config, int order)
{
    LaneModel lane = rawLane(title, QString(), order);
    lane.fieldConfig = config;
    lane.matchMode = MatchMode::Filtered;
    return lane;
}

// A lane of the window and the fixture entries it must show, decided from the fields above
// rather than by any predicate code.
struct LaneCase {
    LaneModel lane;
    std::function<bool(qint64)> takes;
};

QList<LaneCase> laneCases()
{
    LaneModel everything = allLane(QStringLiteral("Everything"), 0);
    everything.fieldConfig = FieldConfig::empty();
    everything.matchMode = MatchMode::All;

    FieldConfig sshd;
    sshd.process = QStringLiteral("sshd");
    FieldConfig problems;
    problems.messageTypes = {LogLevel::Error, LogLevel::Fault};
    LaneModel problemLane = fieldLane(QStringLiteral("Errors and faults"), problems, 2);
    problemLane.retentionHistoryLimit = 2000;
    FieldConfig store;
    store.subsystem = QStringLiteral("store");
    LaneModel slowSshd = fieldLane(QStringLiteral("Slow sshd requests"), sshd, 6);
    slowSshd.localSearchText = QStringLiteral("SLOW");

    return {
        {everything, [](qint64) { return true; }},
        {fieldLane(QStringLiteral("sshd"), sshd, 1), [](qint64 i) { return i % 3 == 0; }},
        {problemLane, [](qint64 i) { return i % 5 >= 3; }},
        {fieldLane(QStringLiteral("Store"), store, 3),
            [](qint64 i) { return subsystemOf(i) == 3; }},
        {rawLane(QStringLiteral("crond faults"),
             QStringLiteral(R"(processImagePath ENDSWITH "crond" AND messageType == "Fault")"), 4),
            [](qint64 i) { return i % 3 == 1 && i % 5 == 4; }},
        // Fewer entries than one page: the newest page is the whole lane.
        {rawLane(QStringLiteral("Audit"), QStringLiteral(R"(eventMessage CONTAINS "audit")"), 5),
            isAudit},
        // The search text joins the page query.
        {slowSshd, [](qint64 i) { return i % 3 == 0 && i % 7 == 0 && !isAudit(i); }},
    };
}

// Where the comparison of what a lane saw with what it should have seen first goes wrong.
std::string firstMismatch(const QList<qint64> &seen, const QList<qint64> &expected)
{
    const qsizetype common = std::min(seen.size(), expected.size());
    for (qsizetype k = 0; k < common; ++k) {
        if (seen[k] != expected[k])
            return "at " + std::to_string(k) + ": entry " + std::to_string(seen[k]) + " instead of "
                + std::to_string(expected[k]);
    }
    if (seen.size() != expected.size())
        return std::to_string(seen.size()) + " entries instead of "
            + std::to_string(expected.size());
    return {};
}

// One lane's walk through the archive, driven the way a scrolling list drives it: a page is
// asked for at an edge only once the previous one has landed.
struct LaneWalk {
    enum class Phase { Newest, Older, Newer, Done };

    QUuid id;
    QString title;
    QList<qint64> expected;
    QHash<qint64, qsizetype> positionOf;
    Phase phase = Phase::Newest;
    bool waiting = true;
    QList<qint64> buffer;
    // Entries in the order of the lane, as they came into the buffer going back and going
    // forward; the page that reached the oldest entry starts the forward walk.
    QList<qint64> backward;
    QList<qint64> forward;
    int pages = 0;
    std::string failure;
};

class ArchiveWindowEndToEnd : public ::testing::Test {
protected:
    static constexpr double rowHeight = 20;
    static constexpr double viewportHeight = 400;

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        qputenv("QUILLMERE_LOG_TOOL", QUILLMERE_BINARY_DIR "/bin/quillmere-log");
        archive = folder.filePath("window.logarchive");
        ASSERT_NO_FATAL_FAILURE(writeFixtureArchive(archive));
    }

    void start(const QList<LaneCase> &cases)
    {
        QList<LaneModel> lanes;
        for (const LaneCase &c : cases)
            lanes.append(c.lane);
        WindowState document
            = makeDocument(SessionLogSource::logArchive, BaseFilter::Empty, std::move(lanes));
        document.baseFieldConfig.subsystem = QStringLiteral("com.quillmere");
        document.logArchivePath = archive;
        WindowViewModel::Services services = h.services();
        services.archiveReader = std::make_shared<LogShowArchiveReader>(h.clock);
        session = std::make_unique<WindowViewModel>(document, services);

        for (const LaneCase &c : cases) {
            LaneWalk walk;
            walk.id = c.lane.id;
            walk.title = c.lane.title;
            for (qint64 i = 0; i < entryCount; ++i) {
                if (baseTakes(i) && c.takes(i)) {
                    walk.positionOf.insert(i, walk.expected.size());
                    walk.expected.append(i);
                }
            }
            walks.append(std::move(walk));
        }
        session->startStreaming();
    }

    // Runs the event loop until every lane has walked both ways, or the guard against a hang
    // runs out.
    void walkAllLanes(std::chrono::seconds guard)
    {
        QEventLoop loop;
        // Queued, so that a page is looked at once the session has merged it and set its flags.
        QObject::connect(
            session.get(), &WindowViewModel::laneChanged, &loop,
            [&](const QUuid &, WindowViewModel::LaneChanges what) {
                if (what.testFlag(WindowViewModel::LaneChange::Loading))
                    step(loop);
            },
            Qt::QueuedConnection);
        QObject::connect(session.get(), &WindowViewModel::streamErrorChanged, &loop, [&] {
            if (session->streamError()) {
                streamFailure = session->streamError()->toStdString();
                loop.quit();
            }
        });
        QTimer::singleShot(guard, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        step(loop);
        if (!allDone())
            loop.exec();
    }

    bool allDone() const
    {
        return std::all_of(walks.begin(), walks.end(),
            [](const LaneWalk &w) { return w.phase == LaneWalk::Phase::Done; });
    }

    void step(QEventLoop &loop)
    {
        for (LaneWalk &walk : walks) {
            if (walk.phase == LaneWalk::Phase::Done || !walk.waiting
                || session->laneArchiveLoading().contains(walk.id))
                continue;
            walk.waiting = false;
            landed(walk);
        }
        if (allDone())
            loop.quit();
    }

    // The lane's buffer must be a run of the lane's entries without holes; the entries new to
    // it are what this page brought.
    void landed(LaneWalk &walk)
    {
        QList<qint64> now;
        for (const LogEventPtr &event : session->laneBuffers().value(walk.id)) {
            const qint64 index = event->eventMessage.section(u' ', 1, 1).toLongLong();
            if (event->id != archiveEntryID(index))
                return fail(walk, "entry " + event->id.toStdString() + " has another message");
            now.append(index);
        }
        if (!now.isEmpty()) {
            const qsizetype first = walk.positionOf.value(now.front(), -1);
            for (qsizetype k = 0; k < now.size(); ++k) {
                if (first < 0 || first + k >= walk.expected.size()
                    || walk.expected[first + k] != now[k])
                    return fail(walk,
                        "after " + std::to_string(walk.pages) + " pages entry "
                            + std::to_string(now[k]) + " is out of place");
            }
        }
        const QSet<qint64> before(walk.buffer.begin(), walk.buffer.end());
        QList<qint64> added;
        for (qint64 index : now) {
            if (!before.contains(index))
                added.append(index);
        }
        walk.buffer = now;
        switch (walk.phase) {
        case LaneWalk::Phase::Newest:
            walk.backward = added;
            session->confirmTailPinned(walk.id);
            walk.phase = LaneWalk::Phase::Older;
            break;
        case LaneWalk::Phase::Older:
            walk.backward = added + walk.backward;
            break;
        case LaneWalk::Phase::Newer:
            walk.forward += added;
            break;
        case LaneWalk::Phase::Done:
            break;
        }
        askForNextPage(walk);
    }

    void askForNextPage(LaneWalk &walk)
    {
        if (walk.phase == LaneWalk::Phase::Older
            && session->laneReachedArchiveStart().value(walk.id)) {
            walk.phase = LaneWalk::Phase::Newer;
            walk.forward = walk.buffer;
        }
        if (walk.phase == LaneWalk::Phase::Newer && session->laneReachedArchiveEnd().value(walk.id))
            walk.phase = LaneWalk::Phase::Done;
        if (walk.phase == LaneWalk::Phase::Done)
            return;
        const double content = rowHeight * double(walk.buffer.size());
        const double offset = walk.phase == LaneWalk::Phase::Older ? 0 : content - viewportHeight;
        session->loadArchivePageAtEdge(walk.id, offset, content, viewportHeight);
        if (!session->laneArchiveLoading().contains(walk.id))
            return fail(walk,
                "no page was asked for at the edge after " + std::to_string(walk.pages) + " pages");
        walk.waiting = true;
        ++walk.pages;
    }

    void fail(LaneWalk &walk, std::string why)
    {
        walk.failure = std::move(why);
        walk.phase = LaneWalk::Phase::Done;
    }

    QTemporaryDir folder;
    QString archive;
    SessionHarness h;
    std::unique_ptr<WindowViewModel> session;
    QList<LaneWalk> walks;
    std::string streamFailure;
    bool timedOut = false;
};

TEST_F(ArchiveWindowEndToEnd, EveryLaneSeesEachOfItsEntriesOnceToTheOldestAndBack)
{
    const QList<LaneCase> cases = laneCases();
    start(cases);
    walkAllLanes(std::chrono::seconds(240));
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(streamFailure, "");

    for (qsizetype l = 0; l < walks.size(); ++l) {
        const LaneWalk &walk = walks[l];
        SCOPED_TRACE(walk.title.toStdString());
        if (!walk.failure.empty()) {
            ADD_FAILURE() << walk.failure;
            continue;
        }
        EXPECT_EQ(firstMismatch(walk.backward, walk.expected), "") << "going back";
        EXPECT_EQ(firstMismatch(walk.forward, walk.expected), "") << "going forward";
        // Back at the newest end the lane holds what it opened with.
        const qint64 limit = cases[l].lane.retentionHistoryLimit;
        EXPECT_EQ(
            walk.buffer, walk.expected.mid(std::max<qsizetype>(0, walk.expected.size() - limit)));
    }
}

} // namespace
