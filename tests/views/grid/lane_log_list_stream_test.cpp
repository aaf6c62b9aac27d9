#include "views/grid/LaneLogListView.h"
#include "views/grid/LogRowStyleSource.h"

#include "sources/UnifiedLogStreamer.h"
#include "support/ScopedVariable.h"
#include "support/SessionHarness.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

QByteArray feedLine(int n)
{
    return QByteArray(R"({"traceID":7,"machTimestamp":)") + QByteArray::number(n)
        + R"(,"timestamp":"2026-12-18 10:00:00.)" + QByteArray::number(100000 + n)
        + R"(+0000","messageType":"Info","subsystem":"com.example.feed","category":"test",)"
        + R"("processImagePath":"/usr/bin/feeder","eventMessage":"entry )" + QByteArray::number(n)
        + R"( of the feed"})" + "\n";
}

// A real window's list over a real log tool: the tool follows a feed file, the session reads
// its stream, and the session's batches run on the manual clock, one at a time.
TEST(LaneLogListStream, AFollowedLaneStaysAtItsTailUntilTheUserScrollsUp)
{
    const QString tool = QStringLiteral(QUILLMERE_BINARY_DIR "/bin/quillmere-log");
    if (!QFile::exists(tool))
        GTEST_SKIP() << "the log tool was not built at " << tool.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString feedPath = dir.filePath(QStringLiteral("feed.ndjson"));
    QFile feed(feedPath);
    ASSERT_TRUE(feed.open(QIODevice::WriteOnly));
    const int total = 400;
    for (int n = 1; n <= total; ++n)
        feed.write(feedLine(n));
    feed.close();
    ScopedVariable toolPath("QUILLMERE_LOG_TOOL", tool.toUtf8());
    ScopedVariable feedVariable("QUILLMERE_LOG_FEED", feedPath.toUtf8());
    ScopedVariable replay("QUILLMERE_LOG_FEED_REPLAY", "1");
    // Paced, so that the entries come in many batches.
    ScopedVariable rate("QUILLMERE_LOG_FEED_RATE", "2000");

    SessionHarness h;
    TimerScheduler processTimers;
    WindowViewModel::Services services = h.services();
    services.logStreamer = std::make_shared<UnifiedLogStreamer>(processTimers);
    WindowState document = liveDocument({allLane()});
    document.baseFieldConfig = {};
    document.baseFieldConfig.subsystem = QStringLiteral("com.example");
    WindowViewModel session(document, services);
    const QUuid lane = session.document().lanes[0].id;

    LogRowStyleSource styles({[] { return qint64(0); }, [] { return LogTextSize::medium; },
        [] { return true; }, [] { return LogCellTypographyPreset::SystemMonospaced; }});
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *list = new LaneLogListView(session, lane, styles);
    layout->addWidget(list);
    window.resize(360, 420);
    window.show();
    QApplication::processEvents();

    session.resumeAll(false);
    ASSERT_TRUE(session.isStreaming()) << session.streamError().value_or("").toStdString();
    ASSERT_TRUE(session.followLiveLaneIDs().contains(lane));

    // Batch by batch, as the entries come: the list stays at its tail.
    QDeadlineTimer deadline(30s);
    int batches = 0;
    while (list->rowStore().size() < 250 && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (session.pendingEvents().isEmpty())
            continue;
        h.clock.advance(WindowViewModel::flushDelay);
        ++batches;
        ASSERT_TRUE(list->scrollGeometry());
        if (LaneLogListRules::isScrollable(*list->scrollGeometry())) {
            EXPECT_LE(LaneLogListRules::distanceFromBottom(*list->scrollGeometry()), 0.5)
                << "after batch " << batches;
        }
    }
    ASSERT_GE(list->rowStore().size(), 250) << session.streamError().value_or("").toStdString();
    EXPECT_GT(batches, 1);

    // The user scrolls up with the wheel once the last requested scroll is old.
    h.clock.advance(LaneLogListMetrics::programmaticScrollWindow);
    QWheelEvent up(QPointF(100, 100), list->mapToGlobal(QPointF(100, 100)), QPoint(),
        QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &up);
    EXPECT_FALSE(session.followLiveLaneIDs().contains(lane));
    const double readingAt = list->scrollGeometry()->contentOffsetY;

    // Further batches leave the list where the user put it.
    const qsizetype rowsBefore = list->rowStore().size();
    while (list->rowStore().size() == rowsBefore && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (!session.pendingEvents().isEmpty())
            h.clock.advance(WindowViewModel::flushDelay);
    }
    EXPECT_GT(list->rowStore().size(), rowsBefore);
    EXPECT_EQ(list->scrollGeometry()->contentOffsetY, readingAt);

    // The follow button brings it back to the newest row.
    session.toggleFollow(lane);
    h.clock.runDue();
    EXPECT_TRUE(session.followLiveLaneIDs().contains(lane));
    EXPECT_LE(LaneLogListRules::distanceFromBottom(*list->scrollGeometry()), 0.5);
    session.stopStreaming();
}

} // namespace
