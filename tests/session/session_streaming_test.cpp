/*
 * Drives a session, a WindowViewModel built from a WindowState, through starting, stopping,
 * pausing and losing a live log stream. Tests arrange the document and the harness first, let
 * make() build the session, act on it, then compare the session's state with the calls the fake
 * streamer recorded. Termination reports and streamed lines reach the session through the event
 * queue, so deliverQueued() has to run before their effect can be checked. Saves wait for the
 * harness clock, which the tests advance by hand. The larger groups are tables of named cases fed
 * to one parameterised body.
 */
#include "support/SessionHarness.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// %1 stands outside quotes so that machTimestamp becomes a JSON number. With traceID fixed at 1,
// line.arg(2) yields the entry whose id is "1-2", which lets a test tell by id which stream an
// entry came from.
const QString line = QStringLiteral(
    R"({"messageType":"Default","timestamp":"2026-12-18 10:00:00.000000+0000","subsystem":"com.example","eventMessage":"x","traceID":1,"machTimestamp":%1})");

// Wraps an error as the failing form of a stream result. A result written as {} in the tables
// below is the opposite, a stream that ended without error.
LogStreamResult failed(LogStreamError error)
{
    return std::unexpected(std::move(error));
}

struct RefusalCase {
    const char *name;
    // Runs before the session is made, so whatever it changes in the document or the harness is
    // already in force when the session first sees it.
    std::function<void(WindowState &, SessionHarness &)> arrange;
    // Whether startStreaming() is expected to go through; the expected start count and generation
    // follow from it.
    bool starts;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const RefusalCase &value, std::ostream *out)
{
    *out << value.name;
}

class StartRefusal : public ::testing::TestWithParam<RefusalCase> { };

// A refusal has to leave no trace: no call to the streamer, no new generation and no error. A
// successful start leaves the document just as untouched, so both outcomes share the same checks.
TEST_P(StartRefusal, StartsOnlyWhenTheWindowMayStream)
{
    const RefusalCase c = GetParam();
    SessionHarness h;
    WindowState document = liveDocument();
    c.arrange(document, h);
    auto session = h.make(document);
    // Taken from the session rather than from the local document, so the later comparison covers
    // what startStreaming() does and not what building the session may have done.
    const WindowState before = session->document();

    session->startStreaming();
    EXPECT_EQ(session->isStreaming(), c.starts);
    EXPECT_EQ(h.streamer->startCount(), c.starts ? 1 : 0);
    EXPECT_EQ(session->streamGeneration(), c.starts ? 1u : 0u);
    EXPECT_TRUE(session->document() == before);
    EXPECT_FALSE(session->streamError());
}

// Starts from a live document that may stream and changes what matters to the case, with the
// untouched document as the first row. The rows after it show which conditions block a start and
// which apply to one source alone: a host window streams without lanes, a simulator window does
// not.
INSTANTIATE_TEST_SUITE_P(Table, StartRefusal,
    ::testing::Values(RefusalCase{"narrowingHost", [](WindowState &, SessionHarness &) {}, true},
        RefusalCase{"paused", [](WindowState &d, SessionHarness &) { d.isPaused = true; }, false},
        RefusalCase{"emptyBaseFilter",
            [](WindowState &d, SessionHarness &) { d.baseFieldConfig = {}; }, false},
        RefusalCase{"emptyBaseFilterConfirmedGlobal",
            [](WindowState &d, SessionHarness &) {
                d.baseFieldConfig = {};
                // Confirming the global stream makes up for the missing base filter. With the same
                // empty filter and no confirmation, the case above is refused.
                d.baseUsesGlobalLogStream = true;
            },
            true},
        RefusalCase{"disabledByEnvironment",
            [](WindowState &, SessionHarness &h) {
                h.environment.values.insert("QUILLMERE_DISABLE_STREAMING", "1");
            },
            false},
        RefusalCase{"environmentSaysTrue",
            [](WindowState &, SessionHarness &h) {
                // The variable is not read as a general boolean: "1" turns streaming off, while
                // "true" leaves it on.
                h.environment.values.insert("QUILLMERE_DISABLE_STREAMING", "true");
            },
            true},
        RefusalCase{
            "hostWithoutLanes", [](WindowState &d, SessionHarness &) { d.lanes.clear(); }, true},
        RefusalCase{"simulatorWithoutLanes",
            [](WindowState &d, SessionHarness &) {
                d.logSource = SessionLogSource::simulatorStub;
                // The device is filled in so that the missing lanes are the one thing left that
                // can cause the refusal.
                d.simulatorDeviceID = QStringLiteral("UDID");
                d.lanes.clear();
            },
            false},
        RefusalCase{"simulatorWithoutDevice",
            [](WindowState &d, SessionHarness &) { d.logSource = SessionLogSource::simulatorStub; },
            false},
        RefusalCase{"simulatorWithEmptyDevice",
            [](WindowState &d, SessionHarness &) {
                d.logSource = SessionLogSource::simulatorStub;
                // Assigning a QString engages the optional even when it holds no text. That
                // separates this case from the one before, where the lambda sets no device and the
                // start is refused.
                d.simulatorDeviceID = QString();
            },
            true}),
    [](const auto &info) { return std::string(info.param.name); });

// The document carries a narrowing base filter, so a missing filter cannot be what blocks the
// start; the archive source is.
TEST(SessionStreaming, ArchiveWindowsNeverStream)
{
    SessionHarness h;
    auto session = h.make(makeDocument(SessionLogSource::logArchive, BaseFilter::Narrowing));
    session->startStreaming();
    EXPECT_FALSE(session->isStreaming());
    EXPECT_EQ(h.streamer->startCount(), 0);
}

// The second call has to return before it touches anything: the generation stays at 1 and the
// streamer is not asked again.
TEST(SessionStreaming, ASecondStartWhileStreamingChangesNothing)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    session->startStreaming();
    session->startStreaming();
    EXPECT_EQ(session->streamGeneration(), 1u);
    EXPECT_EQ(h.streamer->startCount(), 1);
}

TEST(SessionStreaming, HostStreamGetsTheLevelAndTheBasePredicateUnlessGlobal)
{
    struct Case {
        const char *level;
        bool global;
        LogStreamLevel expectedLevel;
        bool expectsPredicate;
    };
    // "info" and "default" select their own level, while the last two rows expect Debug. The
    // global flag decides the predicate on its own: when set, the call carries no predicate at all
    // rather than an empty one.
    const Case cases[] = {
        {"info", false, LogStreamLevel::Info, true},
        {"default", false, LogStreamLevel::Default, true},
        {"", false, LogStreamLevel::Debug, true},
        {"Info", true, LogStreamLevel::Debug, false},
    };
    for (const Case &c : cases) {
        SessionHarness h;
        WindowState document = liveDocument();
        document.streamLevel = QString::fromUtf8(c.level);
        document.baseUsesGlobalLogStream = c.global;
        auto session = h.make(document);
        session->startStreaming();
        // An ASSERT, because constFirst() on an empty list would be undefined behaviour.
        ASSERT_EQ(h.streamer->hostStreams().size(), 1);
        const auto &call = h.streamer->hostStreams().constFirst();
        // The level is streamed into the message because a plain loop, unlike a parameterised
        // test, does not name the failing row.
        EXPECT_EQ(call.level, c.expectedLevel) << c.level;
        EXPECT_EQ(call.predicate.has_value(), c.expectsPredicate);
        if (c.expectsPredicate) {
            EXPECT_EQ(*call.predicate, session->document().basePredicate);
        }
    }
}

TEST(SessionStreaming, SimulatorStreamRunsTheLogToolInsideTheDeviceThroughTheRunner)
{
    SessionHarness h;
    WindowState document = makeDocument(SessionLogSource::simulatorStub, BaseFilter::Narrowing);
    document.streamLevel = QStringLiteral("info");
    auto session = h.make(document);
    session->startStreaming();
    ASSERT_EQ(h.streamer->processStreams().size(), 1);
    const auto &call = h.streamer->processStreams().constFirst();
    EXPECT_EQ(call.executable, QStringLiteral("/opt/runner/xcrun"));
    // The order matters to simctl: after "spawn" comes the device, then the program to run inside
    // it, and whatever follows belongs to that program.
    QStringList expected{"simctl", "spawn", *document.simulatorDeviceID, "log"};
    // Built with the same helper that defines the log tool's arguments, so this test pins down the
    // wrapping around them and does not repeat their format.
    expected += LogStreamProcess::streamArguments(
        LogStreamLevel::Info, session->document().basePredicate);
    EXPECT_EQ(call.arguments, expected);
    EXPECT_TRUE(session->isStreaming());
}

// An ID with leading dashes would be parsed by simctl as an option instead of a device. The
// session turns it down before calling the streamer and, unlike the silent refusals in the table
// above, reports an error. The check covers just the prefix, which launch failures share, and
// leaves the rest of the wording free.
TEST(SessionStreaming, ADeviceIDThatReadsAsAnOptionIsNeverPassedToTheRunner)
{
    SessionHarness h;
    WindowState document = makeDocument(SessionLogSource::simulatorStub, BaseFilter::Narrowing);
    document.simulatorDeviceID = QStringLiteral("--set=/tmp/x");
    auto session = h.make(document);
    session->startStreaming();
    EXPECT_EQ(h.streamer->startCount(), 0);
    EXPECT_FALSE(session->isStreaming());
    ASSERT_TRUE(session->streamError());
    EXPECT_TRUE(session->streamError()->startsWith(QStringLiteral("Failed to start log stream: ")));
}

// A stop counts even when nothing is running: it raises the generation from 0 to 1 and records the
// request. The next start clears the request and raises the generation to 2, so the counter does
// not equal the number of starts.
TEST(SessionStreaming, StopOnAWindowThatNeverStreamedAndTheNextStartClearsTheRequest)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    session->stopStreaming();
    EXPECT_EQ(session->streamGeneration(), 1u);
    EXPECT_TRUE(session->streamStopRequested());
    EXPECT_FALSE(session->isStreaming());
    session->startStreaming();
    EXPECT_FALSE(session->streamStopRequested());
    EXPECT_EQ(session->streamGeneration(), 2u);
}

TEST(SessionStreaming, StopThenRestartStreamsAgainAndIgnoresTheOldStreamsLines)
{
    SessionHarness h;
    const LaneModel lane = allLane();
    auto session = h.make(liveDocument({lane}));
    session->startStreaming();
    // The handle has to be taken before the stop, because after the restart currentRun() refers to
    // the second stream.
    FakeLogStreamer::Run first = h.streamer->currentRun();
    session->stopStreaming();
    EXPECT_FALSE(session->isStreaming());
    EXPECT_EQ(h.streamer->stopCount(), 1);

    session->startStreaming();
    EXPECT_TRUE(session->isStreaming());
    EXPECT_EQ(h.streamer->startCount(), 2);
    // The old run delivers timestamp 1 after the restart and the new run delivers 2. If the
    // session accepted lines from a run it had left, the lane would also hold "1-1".
    first.yield({line.arg(1).toUtf8()});
    h.streamer->emitLines({line.arg(2).toUtf8()});
    SessionHarness::deliverQueued();
    h.clock.advance(40ms);
    EXPECT_EQ(idsOf(session->laneBuffers().value(lane.id)), QStringList({"1-2"}));
}

struct TerminationCase {
    const char *name;
    SessionLogSource source;
    LogStreamResult result;
    // Copied to the user setting that allows the disconnect prompt. It affects the prompt alone,
    // not the disconnected mark.
    bool promptSetting;
    // Empty when the end of the stream must leave no error text behind.
    std::optional<QString> expectedError;
    bool expectedDisconnected;
    bool expectedPrompt;
};

void PrintTo(const TerminationCase &value, std::ostream *out)
{
    *out << value.name;
}

class Termination : public ::testing::TestWithParam<TerminationCase> { };

TEST_P(Termination, EndOfTheCurrentStreamIsRecorded)
{
    const TerminationCase c = GetParam();
    SessionHarness h;
    h.settings.prompt = c.promptSetting;
    auto session = h.make(makeDocument(c.source, BaseFilter::Narrowing));
    session->startStreaming();
    // Without a running stream the checks after the termination would pass or fail for the wrong
    // reason, so the test gives up here.
    ASSERT_TRUE(session->isStreaming());

    h.streamer->terminate(c.result);
    // The report is always queued, never handled inside the streamer's call.
    EXPECT_TRUE(session->isStreaming());
    SessionHarness::deliverQueued();

    EXPECT_FALSE(session->isStreaming());
    // Stays false because the stream ended by itself; stopStreaming() is what sets the request.
    EXPECT_FALSE(session->streamStopRequested());
    EXPECT_EQ(session->streamError(), c.expectedError);
    EXPECT_EQ(session->simulatorDisconnected(), c.expectedDisconnected);
    EXPECT_EQ(session->simulatorDisconnectPrompt(), c.expectedPrompt);
}

// The same result means different things per source. On the host, an exit becomes an error such as
// "Log stream exited with code 3: boom" and a clean end leaves nothing. On a simulator, both an
// exit and a clean end count as a disconnection without error text. A launch failure is an error
// on either source and never a disconnection, since the stream had not come up.
INSTANTIATE_TEST_SUITE_P(Table, Termination,
    ::testing::Values(TerminationCase{"hostSuccess", SessionLogSource::host, {}, true, std::nullopt,
                          false, false},
        TerminationCase{"hostExited", SessionLogSource::host,
            failed(LogStreamError::processExited(3, "boom")), true,
            QStringLiteral("Log stream exited with code 3: boom"), false, false},
        TerminationCase{"hostLaunchFailed", SessionLogSource::host,
            failed(LogStreamError::launchFailed("No such file")), true,
            QStringLiteral("Failed to start log stream: No such file"), false, false},
        TerminationCase{"simulatorExited", SessionLogSource::simulatorStub,
            failed(LogStreamError::processExited(1, {})), true, std::nullopt, true, true},
        TerminationCase{"simulatorExitedPromptOff", SessionLogSource::simulatorStub,
            failed(LogStreamError::processExited(1, {})), false, std::nullopt, true, false},
        TerminationCase{"simulatorSuccess", SessionLogSource::simulatorStub, {}, true, std::nullopt,
            true, true},
        TerminationCase{"simulatorLaunchFailed", SessionLogSource::simulatorStub,
            failed(LogStreamError::launchFailed("No such file")), true,
            QStringLiteral("Failed to start log stream: No such file"), false, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionStreaming, ATerminationReportAfterAStopIsIgnored)
{
    SessionHarness h;
    auto session = h.make(makeDocument(SessionLogSource::simulatorStub, BaseFilter::Narrowing));
    session->startStreaming();
    // Kept from the running stream so that its report can be sent after the stop, as happens when
    // a process ends late.
    auto handler = h.streamer->terminationHandler();
    session->stopStreaming();
    handler(failed(LogStreamError::processExited(1, {})));
    SessionHarness::deliverQueued();
    EXPECT_FALSE(session->isStreaming());
    // The stop remains the recorded reason. Had the late exit been accepted, this simulator window
    // would be marked as disconnected.
    EXPECT_TRUE(session->streamStopRequested());
    EXPECT_FALSE(session->streamError());
    EXPECT_FALSE(session->simulatorDisconnected());
}

// The second start has already cleared the stop request, so that flag cannot be what rejects the
// late report. The session has to tell the runs apart, or exit code 9 of the first would end the
// second.
TEST(SessionStreaming, AReportOfAnEarlierRunIsIgnoredByTheCurrentOne)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    session->startStreaming();
    auto oldHandler = h.streamer->terminationHandler();
    session->stopStreaming();
    session->startStreaming();
    oldHandler(failed(LogStreamError::processExited(9, {})));
    SessionHarness::deliverQueued();
    EXPECT_TRUE(session->isStreaming());
    EXPECT_FALSE(session->streamError());
}

TEST(SessionStreaming, AReportFromAnotherThreadIsHandledOnTheSessionsThread)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    session->startStreaming();
    auto handler = h.streamer->terminationHandler();
    std::thread reporter([&] { handler(failed(LogStreamError::processExited(1, {}))); });
    // Joining first guarantees that the handler has returned, so the next check proves that the
    // call merely queued the report and did not change the session from the other thread.
    reporter.join();
    EXPECT_TRUE(session->isStreaming());
    SessionHarness::deliverQueued();
    // With no detail text the message ends in a full stop; with detail, as in the "boom" case, a
    // colon and the text follow the code.
    EXPECT_EQ(session->streamError(), QStringLiteral("Log stream exited with code 1."));
}

// Here the streamer reports the failure while startStreaming() is still on the stack. Because the
// report is queued, it is handled after the start has finished its own bookkeeping, which could
// otherwise overwrite the error or leave the session marked as streaming.
TEST(SessionStreaming, ALaunchFailureReportedInsideTheStartKeepsItsError)
{
    SessionHarness h;
    h.streamer->failLaunchWith = LogStreamError::launchFailed("not found");
    auto session = h.make(liveDocument());
    session->startStreaming();
    SessionHarness::deliverQueued();
    EXPECT_FALSE(session->isStreaming());
    EXPECT_EQ(session->streamError(), QStringLiteral("Failed to start log stream: not found"));
}

// The handler outlives the session it reports to. There is no state left to compare, so the test
// passes if neither the call nor the queue run touches the destroyed object.
TEST(SessionStreaming, ReportsForADestroyedSessionAreDropped)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    session->startStreaming();
    auto handler = h.streamer->terminationHandler();
    session.reset();
    handler(failed(LogStreamError::processExited(1, {})));
    SessionHarness::deliverQueued();
    SUCCEED();
}

TEST(SessionPausing, PauseAllKeepsTheStreamAndResumeAllFollowsOnlyVisibleLanes)
{
    SessionHarness h;
    const LaneModel shown = allLane();
    LaneModel hidden = subsystemLane(QStringLiteral("b"), 1);
    hidden.isVisible = false;
    auto session = h.make(liveDocument({shown, hidden}));
    session->startStreaming();
    QSignalSpy pulse(session.get(), &WindowViewModel::lanePauseBroadcastPulseChanged);

    session->pauseAll(true);
    EXPECT_TRUE(session->isStreaming());
    EXPECT_FALSE(session->document().isPaused);
    // Pausing covers hidden lanes as well, whereas the scroll on resuming skips them. The window's
    // own isPaused stays off, which is why the stream goes on.
    EXPECT_EQ(session->pausedLaneIDs(), QSet<QUuid>({shown.id, hidden.id}));
    EXPECT_EQ(session->lanePauseBroadcastPulse(), 1);

    // Stopped here so that the stream seen running below can have been started by resumeAll()
    // alone.
    session->stopStreaming();
    session->resumeAll(false);
    EXPECT_TRUE(session->pausedLaneIDs().isEmpty());
    EXPECT_TRUE(session->isStreaming());
    EXPECT_EQ(session->laneScrollToLiveToken().value(shown.id), 1);
    EXPECT_FALSE(session->laneScrollToLiveToken().contains(hidden.id));
    // Still 1 from pauseAll(true): resumeAll(false) resumes the lanes without raising the pulse.
    EXPECT_EQ(session->lanePauseBroadcastPulse(), 1);
    EXPECT_EQ(pulse.count(), 1);
    // Pausing and resuming are written to the store but do not count as user edits. The changes
    // made before the clock moves end up in a single save.
    EXPECT_FALSE(session->hasUserEdits());
    h.clock.advance(400ms);
    EXPECT_EQ(h.store.saveCount(), 1);
}

// A paused document refuses to start, as the "paused" refusal case shows, so resumeAll() has to
// clear the flag before it starts the stream.
TEST(SessionPausing, ResumeAllUnpausesThePausedDocumentAndStarts)
{
    SessionHarness h;
    WindowState document = liveDocument();
    document.isPaused = true;
    auto session = h.make(document);
    session->resumeAll(true);
    EXPECT_FALSE(session->document().isPaused);
    EXPECT_TRUE(session->isStreaming());
    EXPECT_EQ(session->lanePauseBroadcastPulse(), 1);
}

struct ToggleCase {
    const char *name;
    SessionLogSource source;
    BaseFilter base;
    bool lanePaused;
    // Also decides the window's own flag: a case that does not stream first begins with a paused
    // document.
    bool streamingFirst;
    bool streamingTurnedOff;
    bool expectedLanePaused;
    bool expectedStreaming;
    // The total for the whole test, including the start made up front when streamingFirst is set.
    // A 1 there means that the button started nothing more.
    int expectedStarts;
};

void PrintTo(const ToggleCase &value, std::ostream *out)
{
    *out << value.name;
}

class TogglePause : public ::testing::TestWithParam<ToggleCase> { };

TEST_P(TogglePause, ActsAsTheLanesPauseButton)
{
    const ToggleCase c = GetParam();
    SessionHarness h;
    LaneModel lane = allLane();
    lane.isPaused = c.lanePaused;
    WindowState document = makeDocument(c.source, c.base, {lane});
    document.isPaused = !c.streamingFirst;
    auto session = h.make(document);
    if (c.streamingFirst)
        session->startStreaming();
    // Set after the session exists, so the case passes only if the variable is read when the
    // button is pressed and not once at construction.
    if (c.streamingTurnedOff)
        h.environment.values.insert("QUILLMERE_DISABLE_STREAMING", "1");

    session->togglePause(lane.id);
    EXPECT_EQ(session->document().lanes[0].isPaused, c.expectedLanePaused);
    EXPECT_EQ(session->isStreaming(), c.expectedStreaming);
    EXPECT_EQ(h.streamer->startCount(), c.expectedStarts);
    // A lane left running must not sit in a paused window, even where no stream can start. The
    // archive and empty-filter resume cases begin with a paused document and still have to end
    // with the flag cleared.
    if (!c.expectedLanePaused) {
        EXPECT_FALSE(session->document().isPaused);
    }
    EXPECT_FALSE(session->hasUserEdits());
    h.clock.advance(400ms);
    EXPECT_EQ(h.store.saveCount(), 1);
}

// Pressing the button flips the lane's flag, with one exception: a running lane in a stopped
// window that may stream stays running and the stream starts. Resuming a lane starts a stream if
// the window may have one and none is running. Archive windows never stream, so there the flag
// simply flips.
INSTANTIATE_TEST_SUITE_P(Table, TogglePause,
    ::testing::Values(
        // A running lane of a stopped window that may stream restarts the stream.
        ToggleCase{"restartsStoppedStream", SessionLogSource::host, BaseFilter::Narrowing, false,
            false, false, false, true, 1},
        // The same window without a base filter may not stream: the lane is paused.
        ToggleCase{"pausesWithoutBaseFilter", SessionLogSource::host, BaseFilter::Empty, false,
            false, false, true, false, 0},
        // A window that cannot start at all pauses the lane rather than ignoring the press.
        ToggleCase{"pausesWhenStreamingIsTurnedOff", SessionLogSource::host, BaseFilter::Narrowing,
            false, false, true, true, false, 0},
        ToggleCase{"pausesWhileStreaming", SessionLogSource::host, BaseFilter::Narrowing, false,
            true, false, true, true, 1},
        ToggleCase{"resumingStarts", SessionLogSource::host, BaseFilter::Narrowing, true, false,
            false, false, true, 1},
        ToggleCase{"resumingWhileStreamingKeepsTheStream", SessionLogSource::host,
            BaseFilter::Narrowing, true, true, false, false, true, 1},
        ToggleCase{"resumingWithoutBaseFilterStartsNothing", SessionLogSource::host,
            BaseFilter::Empty, true, false, false, false, false, 0},
        ToggleCase{"archiveFlipsOnly", SessionLogSource::logArchive, BaseFilter::Narrowing, false,
            false, false, true, false, 0},
        ToggleCase{"archiveResumes", SessionLogSource::logArchive, BaseFilter::Narrowing, true,
            false, false, false, false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionPausing, ThePauseButtonOfAnUnknownLaneDoesNothing)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    QSignalSpy documentSpy(session.get(), &WindowViewModel::documentChanged);
    session->togglePause(QUuid::createUuid());
    EXPECT_EQ(documentSpy.count(), 0);
    // Well past the 400 ms after which the other tests find their save, so a save that was merely
    // delayed would show up here.
    h.clock.advance(1s);
    EXPECT_EQ(h.store.saveCount(), 0);
}

struct PulseCase {
    const char *name;
    std::function<void(WindowViewModel &)> act;
    // The three numbers serve twice, as the counter's value after one call and as the number of
    // notifications it sent, because counters start at 0 and go up by 1 per raise.
    qint64 pausePulse;
    qint64 windowToken;
    qint64 laneToken;
};

void PrintTo(const PulseCase &value, std::ostream *out)
{
    *out << value.name;
}

class PulseCounters : public ::testing::TestWithParam<PulseCase> { };

TEST_P(PulseCounters, EachRaiseNotifiesOnceAndHiddenLanesAreNotScrolled)
{
    const PulseCase c = GetParam();
    SessionHarness h;
    const LaneModel shown = allLane();
    LaneModel hidden = subsystemLane(QStringLiteral("b"), 1);
    hidden.isVisible = false;
    auto session = h.make(liveDocument({shown, hidden}));
    QSignalSpy pausePulse(session.get(), &WindowViewModel::lanePauseBroadcastPulseChanged);
    QSignalSpy windowToken(session.get(), &WindowViewModel::scrollToLiveTokenChanged);
    // This signal carries several kinds of lane change, so its raw count says little;
    // laneChanges() picks out the scroll requests of one lane.
    QSignalSpy laneToken(session.get(), &WindowViewModel::laneChanged);

    c.act(*session);
    EXPECT_EQ(session->lanePauseBroadcastPulse(), c.pausePulse);
    EXPECT_EQ(pausePulse.count(), c.pausePulse);
    EXPECT_EQ(session->scrollToLiveToken(), c.windowToken);
    EXPECT_EQ(windowToken.count(), c.windowToken);
    EXPECT_EQ(session->laneScrollToLiveToken().value(shown.id), c.laneToken);
    EXPECT_EQ(
        laneChanges(laneToken, WindowViewModel::LaneChange::ScrollToLive, shown.id), c.laneToken);
    EXPECT_EQ(laneChanges(laneToken, WindowViewModel::LaneChange::ScrollToLive, hidden.id), 0);
    // The hidden lane must have no entry at all; value() would return 0 for a missing lane and
    // hide the difference.
    EXPECT_FALSE(session->laneScrollToLiveToken().contains(hidden.id));

    // Raised again, each counter moves on by the same step.
    c.act(*session);
    // A second resumeAll() finds nothing paused and must still scroll: its lane token goes from 1
    // to 2. Followers react to the change of the number, so a repeated request has to move it
    // again.
    EXPECT_EQ(session->lanePauseBroadcastPulse(), 2 * c.pausePulse);
    EXPECT_EQ(session->scrollToLiveToken(), 2 * c.windowToken);
    EXPECT_EQ(session->laneScrollToLiveToken().value(shown.id), 2 * c.laneToken);
}

// The boolean argument governs the pulse alone: resumeAll(false) still scrolls the visible lanes.
// goLive() moves the window's token and leaves the lanes' tokens alone, while
// rescrollFollowedLanes() does the reverse.
INSTANTIATE_TEST_SUITE_P(Table, PulseCounters,
    ::testing::Values(
        PulseCase{"pauseAllWithPulse", [](WindowViewModel &s) { s.pauseAll(true); }, 1, 0, 0},
        PulseCase{"pauseAllQuietly", [](WindowViewModel &s) { s.pauseAll(false); }, 0, 0, 0},
        PulseCase{"resumeAllWithPulse", [](WindowViewModel &s) { s.resumeAll(true); }, 1, 0, 1},
        PulseCase{"resumeAllQuietly", [](WindowViewModel &s) { s.resumeAll(false); }, 0, 0, 1},
        PulseCase{"goLive", [](WindowViewModel &s) { s.goLive(); }, 0, 1, 0},
        PulseCase{"rescroll", [](WindowViewModel &s) { s.rescrollFollowedLanes(); }, 0, 0, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionStreaming, TheDisconnectPromptAndFlagNotifyOnlyWhenTheyChange)
{
    SessionHarness h;
    auto session = h.make(makeDocument(SessionLogSource::simulatorStub, BaseFilter::Narrowing));
    QSignalSpy prompt(session.get(), &WindowViewModel::simulatorDisconnectPromptChanged);
    QSignalSpy disconnected(session.get(), &WindowViewModel::simulatorDisconnectedChanged);
    session->startStreaming();
    EXPECT_EQ(prompt.count(), 0);
    EXPECT_EQ(disconnected.count(), 0);

    h.streamer->terminate(failed(LogStreamError::processExited(1, {})));
    SessionHarness::deliverQueued();
    EXPECT_TRUE(session->simulatorDisconnectPrompt());
    EXPECT_EQ(prompt.count(), 1);
    EXPECT_EQ(disconnected.count(), 1);
    // The prompt is already up, so setting it to the same value must not notify.
    session->setSimulatorDisconnectPrompt(true);
    EXPECT_EQ(prompt.count(), 1);

    // Dismissing the prompt keeps the window marked as disconnected.
    session->setSimulatorDisconnectPrompt(false);
    EXPECT_EQ(prompt.count(), 2);
    EXPECT_TRUE(session->simulatorDisconnected());

    // Reconnecting clears the mark; the prompt, already down, stays quiet.
    session->startStreaming();
    EXPECT_FALSE(session->simulatorDisconnected());
    EXPECT_EQ(disconnected.count(), 2);
    EXPECT_EQ(prompt.count(), 2);

    // A second disconnection with the setting off marks the window but asks nothing.
    h.settings.prompt = false;
    // Even a clean end disconnects a simulator window. The setting was changed after the session
    // was made, so it has to be read when the stream ends. The disconnected count reaches 3
    // through set, cleared and set again; the prompt stays at 2, raised once and dismissed once.
    h.streamer->terminate({});
    SessionHarness::deliverQueued();
    EXPECT_TRUE(session->simulatorDisconnected());
    EXPECT_FALSE(session->simulatorDisconnectPrompt());
    EXPECT_EQ(disconnected.count(), 3);
    EXPECT_EQ(prompt.count(), 2);
}

} // namespace
