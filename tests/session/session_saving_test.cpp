/*
 * Checks when a window writes or deletes its stored document, using a store that counts calls and
 * can be told to fail, and a clock that moves only when advanced. A change such as a new frame
 * schedules a save 400 ms later, and saveNow() writes at once. A failing store surfaces as the
 * window's saveError(). Closing ends this cycle: an ordinary window deletes its document, while a
 * saved layout is written one last time. The store's counts include attempts that fail.
 */
#include "support/SessionHarness.h"

#include <gtest/gtest.h>

namespace {

// The second change comes at 300 ms and restarts the delay, so the write falls at 700 ms and not
// at 400. The checks stand at 699 and 700 ms.
TEST(SessionSaving, TwoChangesWithinTheDelayGiveOneWriteAfterTheSecond)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    session->setWindowFrame(0, 0, 800, 600);
    h.clock.advance(300ms);
    session->setWindowFrame(10, 0, 800, 600);
    h.clock.advance(399ms);
    EXPECT_EQ(h.store.saveCount(), 0);
    h.clock.advance(1ms);
    ASSERT_EQ(h.store.saveCount(), 1);
    // The single write holds the later frame, with x at 10.
    EXPECT_EQ(h.store.load(session->document().id)->windowFrame->x, 10);
    h.clock.advance(10s);
    EXPECT_EQ(h.store.saveCount(), 1);
}

TEST(SessionSaving, SaveNowWritesAtOnceAndCancelsThePendingSave)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    session->setWindowFrame(0, 0, 800, 600);
    session->saveNow();
    EXPECT_EQ(h.store.saveCount(), 1);
    EXPECT_FALSE(session->isSavePending());
    // Runs well past the delay, so a debounced save that had survived saveNow() would show up as a
    // second write.
    h.clock.advance(10s);
    EXPECT_EQ(h.store.saveCount(), 1);
}

TEST(SessionSaving, AFailedSaveShowsTheErrorUntilALaterSaveSucceeds)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    // The store keeps failing until this is reset, so the next two saves both fail.
    h.store.saveError = StoreError{StoreError::Kind::writing, QStringLiteral("disk full")};
    session->setWindowFrame(0, 0, 800, 600);
    h.clock.advance(400ms);
    EXPECT_EQ(session->saveError(), QStringLiteral("Couldn\u2019t save this window."));
    // A failure of a debounced save is not an edit of the user's.
    EXPECT_FALSE(session->hasUserEdits());

    // A second failure must leave the error standing.
    session->setWindowFrame(1, 0, 800, 600);
    h.clock.advance(400ms);
    EXPECT_TRUE(session->saveError());

    h.store.saveError.reset();
    session->setWindowFrame(2, 0, 800, 600);
    h.clock.advance(400ms);
    EXPECT_FALSE(session->saveError());
}

TEST(SessionSaving, AFailureOfASupersededSaveLeavesTheErrorAlone)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    // The store reports a newer request made while it was writing.
    h.store.saveError = StoreError{StoreError::Kind::writing, QStringLiteral("disk full")};
    // The hook runs inside the store's save, so a newer save is already scheduled by the time the
    // failure is returned. The failure then belongs to an outdated request and is not shown.
    h.store.onSave = [&] { session->scheduleSave(); };
    session->saveNow();
    EXPECT_FALSE(session->saveError());

    // The hook has to go before the clock moves, or the scheduled save would schedule yet another
    // one.
    h.store.onSave = {};
    h.store.saveError.reset();
    h.clock.advance(400ms);
    EXPECT_EQ(h.store.saveCount(), 2);
    EXPECT_FALSE(session->saveError());
}

// Two failing saves and markSaveFailed() make one signal between them, and so do the successful
// save and markSaved() after them.
TEST(SessionSaving, TheSaveErrorNotifiesOnlyWhenItAppearsOrGoes)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    QSignalSpy errors(session.get(), &WindowViewModel::saveErrorChanged);
    h.store.saveError = StoreError{StoreError::Kind::writing, QStringLiteral("disk full")};
    session->setWindowFrame(0, 0, 800, 600);
    h.clock.advance(WindowViewModel::saveDelay);
    session->saveNow();
    session->markSaveFailed();
    EXPECT_EQ(errors.count(), 1);
    // markSaveFailed() only reports, so the two writes are the debounced one and saveNow().
    EXPECT_EQ(h.store.saveCount(), 2);

    h.store.saveError.reset();
    session->saveNow();
    session->markSaved();
    EXPECT_EQ(errors.count(), 2);
    EXPECT_FALSE(session->saveError());
}

TEST(SessionSaving, MarkSavedAndMarkSaveFailedReportTheShellsOwnSaves)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    session->setWindowFrame(0, 0, 800, 600);
    // Besides showing the error, this cancels the pending save and marks the window as edited,
    // which the failure of a debounced save does not do.
    session->markSaveFailed();
    EXPECT_EQ(session->saveError(), WindowViewModel::saveErrorText);
    EXPECT_TRUE(session->hasUserEdits());
    EXPECT_FALSE(session->isSavePending());

    session->setWindowFrame(5, 0, 800, 600);
    // Clears the error and cancels the save of the new frame, but leaves the edited mark. The
    // clock then runs on with no write at all.
    session->markSaved();
    EXPECT_FALSE(session->saveError());
    EXPECT_TRUE(session->hasUserEdits());
    h.clock.advance(10s);
    EXPECT_EQ(h.store.saveCount(), 0);
}

TEST(SessionClosing, ClosingAnOrdinaryWindowDeletesItsDocumentAndNothingWritesItAgain)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    const QUuid id = session->document().id;
    // Gives the close a stored document to delete. It does not count as a save, as the final count
    // of zero shows.
    h.store.put(session->document());
    session->setWindowFrame(0, 0, 800, 600);

    // With the frame change above, the window now has a stream, a queued entry and a pending save
    // to give up when it closes.
    session->startStreaming();
    session->enqueue(entry(QStringLiteral("queued")));

    session->closeSession();
    EXPECT_EQ(h.store.deleteCount(), 1);
    EXPECT_FALSE(h.store.load(id));
    // The window owns no job any more: no save, flush or drain is left on the clock.
    EXPECT_EQ(h.clock.pendingCount(), 0u);

    // Nothing the window is asked afterwards brings the file back.
    session->setWindowFrame(3, 3, 800, 600);
    // Would start the stream again on an open window; the start count below stays at the one start
    // made before the close.
    session->resumeAll(false);
    h.clock.advance(10s);
    EXPECT_EQ(h.store.saveCount(), 0);
    EXPECT_FALSE(h.store.load(id));
    EXPECT_EQ(h.streamer->startCount(), 1);
    EXPECT_FALSE(session->isStreaming());
}

// The attempt is counted, but a closed window has no use for the error and does not show it.
TEST(SessionClosing, ADeleteThatFailsIsIgnored)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    h.store.removeError = StoreError{StoreError::Kind::removing, QStringLiteral("busy")};
    session->closeSession();
    EXPECT_EQ(h.store.deleteCount(), 1);
    EXPECT_FALSE(session->saveError());
}

TEST(SessionClosing, ClosingASavedWindowWritesItOnceNotOpenAtQuitWithItsStreamStopped)
{
    SessionHarness h;
    WindowState document = liveDocument();
    document.isSavedLayout = true;
    document.wasOpenAtQuit = true;
    auto session = h.make(document);
    session->startStreaming();
    // The line has to be delivered and then flushed before it reaches the buffers. Without that
    // they would be empty from the start, and the checks after the close would prove nothing.
    h.streamer->emitLines(
        {R"({"messageType":"Default","timestamp":"2026-12-18 10:00:00.000000+0000","subsystem":"com.example","eventMessage":"x"})"});
    SessionHarness::deliverQueued();
    h.clock.advance(40ms);
    ASSERT_FALSE(session->sessionEventBuffer().isEmpty());

    session->closeSession();
    EXPECT_EQ(h.store.saveCount(), 1);
    // The document began with this flag set, so the last write must have changed it.
    EXPECT_FALSE(h.store.load(document.id)->wasOpenAtQuit);
    EXPECT_EQ(h.store.deleteCount(), 0);
    // Stopping more than once is allowed, so only a minimum is checked.
    EXPECT_GE(h.streamer->stopCount(), 1);
    EXPECT_FALSE(session->isStreaming());
    EXPECT_TRUE(session->sessionEventBuffer().isEmpty());
    EXPECT_TRUE(session->laneBuffers().value(document.lanes[0].id).isEmpty());
    h.clock.advance(10s);
    EXPECT_EQ(h.store.saveCount(), 1);
}

// Unlike a failed delete, a failed last write may lose the user's layout, so the error stays
// visible after the close.
TEST(SessionClosing, ASavedWindowWhoseLastWriteFailsShowsTheError)
{
    SessionHarness h;
    WindowState document = liveDocument();
    document.isSavedLayout = true;
    auto session = h.make(document);
    h.store.saveError = StoreError{StoreError::Kind::writing, QStringLiteral("disk full")};
    session->closeSession();
    EXPECT_EQ(h.store.saveCount(), 1);
    EXPECT_EQ(session->saveError(), WindowViewModel::saveErrorText);
}

// The buffers are empty after the close either way, so the scroll signal and its token are the
// evidence that the queued entry was taken in first.
TEST(SessionClosing, EntriesStillQueuedAreIngestedBeforeTheBuffersAreCleared)
{
    SessionHarness h;
    const LaneModel lane = allLane();
    auto session = h.make(liveDocument({lane}));
    session->enqueue(entry(QStringLiteral("queued")));
    QSignalSpy token(session.get(), &WindowViewModel::laneChanged);

    session->closeSession();
    EXPECT_EQ(laneChanges(token, WindowViewModel::LaneChange::ScrollToLive, lane.id), 1);
    EXPECT_EQ(session->laneScrollToLiveToken().value(lane.id), 1);
    EXPECT_TRUE(session->pendingEvents().isEmpty());
    EXPECT_TRUE(session->laneBuffers().value(lane.id).isEmpty());
    // A flush left on the clock would run within this second and could raise the token again.
    h.clock.advance(1s);
    EXPECT_EQ(session->laneScrollToLiveToken().value(lane.id), 1);
}

} // namespace
