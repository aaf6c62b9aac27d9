/*
 * Runs the built log tool as a child process behind a live window and checks what the window makes
 * of it: entries that land in the right lanes, or an error when the tool cannot be started.
 * Environment variables name the tool and its feed, and a UnifiedLogStreamer replaces the
 * harness's streamer in the services. The process runs in real time while the window's own delays
 * run on the harness clock, so the tests pump the Qt event loop under a 20 second deadline. Both
 * are skipped when the tool has not been built.
 */
#include "sources/UnifiedLogStreamer.h"
#include "support/ScopedVariable.h"
#include "support/SessionHarness.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// All the entries share trace ID 42 and differ in machTimestamp, and the two together give the ID
// that the test expects, such as 42-7. Adding n to 100000 keeps the fraction at six digits and
// rising, so entry 7 gets .100007.
QByteArray feedLine(int n, const char *subsystem)
{
    return QByteArray(R"({"traceID":42,"machTimestamp":)") + QByteArray::number(n)
        + R"(,"timestamp":"2026-12-18 10:00:00.)" + QByteArray::number(100000 + n)
        + R"(+0000","messageType":"Default","subsystem":")" + subsystem
        + R"(","category":"test","processImagePath":"/usr/bin/feeder","eventMessage":"entry )"
        + QByteArray::number(n) + R"("})" + "\n";
}

TEST(SessionLiveStream, EntriesOfARealLogToolStreamLandInTheirLanes)
{
    const QString tool = QStringLiteral(QUILLMERE_BINARY_DIR "/bin/quillmere-log");
    if (!QFile::exists(tool))
        GTEST_SKIP() << "the log tool was not built at " << tool.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString feedPath = dir.filePath(QStringLiteral("feed.ndjson"));
    QFile feed(feedPath);
    ASSERT_TRUE(feed.open(QIODevice::WriteOnly));
    // Indexed by n % 3: multiples of three are alpha, a remainder of one is beta and a remainder
    // of two is the subsystem to be left out. Thirty entries give ten of each.
    const char *subsystems[] = {"com.example.alpha", "com.example.beta", "org.other"};
    const int total = 30;
    for (int n = 1; n <= total; ++n)
        feed.write(feedLine(n, subsystems[n % 3]));
    // Closing writes out what QFile still buffers, so the tool finds the whole feed when it opens
    // the path.
    feed.close();

    // These must be set before startStreaming(), since the tool inherits the environment at
    // launch.
    ScopedVariable toolPath("QUILLMERE_LOG_TOOL", tool.toUtf8());
    ScopedVariable feedVariable("QUILLMERE_LOG_FEED", feedPath.toUtf8());
    ScopedVariable replay("QUILLMERE_LOG_FEED_REPLAY", "1");

    SessionHarness h;
    TimerScheduler processTimers;
    auto streamer = std::make_shared<UnifiedLogStreamer>(processTimers);
    WindowViewModel::Services services = h.services();
    services.logStreamer = streamer;

    const LaneModel alpha = subsystemLane(QStringLiteral("com.example.alpha"));
    const LaneModel beta = subsystemLane(QStringLiteral("com.example.beta"), 1);
    const LaneModel all = allLane(QStringLiteral("All"), 2);
    WindowState document = liveDocument({alpha, beta, all});
    // The base filter goes to the tool, which leaves out the other subsystem.
    document.baseFieldConfig = {};
    // Takes in both com.example.alpha and com.example.beta but not org.other, which leaves 20 of
    // the 30 entries.
    document.baseFieldConfig.subsystem = QStringLiteral("com.example");
    WindowViewModel session(document, services);

    session.startStreaming();
    ASSERT_TRUE(session.isStreaming());
    const int expected = 20;
    QDeadlineTimer deadline(20s);
    // The harness clock is not advanced here, so nothing leaves the pending list and its size
    // counts every entry received so far.
    while (session.pendingEvents().size() < expected && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(session.pendingEvents().size(), expected)
        << session.streamError().value_or("").toStdString();
    // Lets the flush run, which sorts the pending entries into the lane buffers that are checked
    // below.
    h.clock.advance(40ms);
    session.stopStreaming();

    QStringList alphaIDs;
    QStringList betaIDs;
    // Rebuilds the expected IDs in feed order, 42-3 to 42-30 for alpha and 42-1 to 42-28 for beta,
    // so the comparison covers order as well as membership.
    for (int n = 1; n <= total; ++n) {
        const QString id = QStringLiteral("42-%1").arg(n);
        if (n % 3 == 0)
            alphaIDs.append(id);
        else if (n % 3 == 1)
            betaIDs.append(id);
    }
    EXPECT_EQ(idsOf(session.laneBuffers().value(alpha.id)), alphaIDs);
    EXPECT_EQ(idsOf(session.laneBuffers().value(beta.id)), betaIDs);
    EXPECT_EQ(session.laneBuffers().value(all.id).size(), expected);
    EXPECT_EQ(session.sessionEventBuffer().size(), expected);
    // Stopping the stream on purpose must not be reported as an error.
    EXPECT_FALSE(session.streamError());
}

// A base filter the kernel will not pass to a program (one argument of more than 128 KiB):
// the window says that its stream could not start, and why, instead of streaming nothing.
TEST(SessionLiveStream, ABaseFilterTooLongToPassToTheLogToolIsTheWindowsStreamError)
{
    const QString tool = QStringLiteral(QUILLMERE_BINARY_DIR "/bin/quillmere-log");
    if (!QFile::exists(tool))
        GTEST_SKIP() << "the log tool was not built at " << tool.toStdString();
    ScopedVariable toolPath("QUILLMERE_LOG_TOOL", tool.toUtf8());

    SessionHarness h;
    TimerScheduler processTimers;
    WindowViewModel::Services services = h.services();
    // No feed is set for this test, because the tool is not expected to get as far as reading one.
    services.logStreamer = std::make_shared<UnifiedLogStreamer>(processTimers);
    WindowState document = liveDocument();
    document.baseFieldConfig = {};
    document.baseFieldConfig.usesRawPredicate = true;
    // 200 * 1024 is 204800 characters of one byte each, well above the limit of 131072 bytes for a
    // single argument.
    document.baseFieldConfig.rawPredicate
        = QStringLiteral("eventMessage CONTAINS \"%1\"").arg(QString(200 * 1024, u'x'));
    // Called after the raw text is set, so that the document's base predicate is brought in line
    // with it before the window is built.
    document.syncBasePredicate();
    WindowViewModel session(document, services);

    session.startStreaming();
    QDeadlineTimer deadline(20s);
    // The failure may arrive only after startStreaming() has returned, so the loop waits for the
    // error itself.
    while (!session.streamError() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(session.streamError().has_value());
    EXPECT_TRUE(session.streamError()->startsWith(QStringLiteral("Failed to start log stream: ")))
        << session.streamError()->toStdString();
    // It says what is too long, not only that an exec failed.
    EXPECT_TRUE(session.streamError()->contains(QStringLiteral("the base filter is too long")))
        << session.streamError()->toStdString();
    EXPECT_FALSE(session.isStreaming());
}

} // namespace
