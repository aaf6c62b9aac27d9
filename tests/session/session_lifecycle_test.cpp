/*
 * Checks what a window session does with its document and its buffers as it is created, renamed,
 * given a new document, reset and cleared. Each test makes sessions through a harness whose clock
 * and store stand under the test's control: a change that must be kept schedules a save 400 ms
 * later, and the test advances the clock and counts the saves. Table-driven tests cover the global
 * stream flag and the naming rules, where the outcome depends on several inputs together. Signal
 * spies show whether observers hear of a change, and the user-edit flag is checked separately
 * because some changes are saved without counting as edits.
 */
#include "support/SessionHarness.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the flag as the document stores it, the flag the session must end up with,
// and whether correcting it must lead to a save.
struct NormalisationCase {
    const char *name;
    SessionLogSource source;
    BaseFilter base;
    bool storedGlobal;
    bool expectedGlobal;
    bool expectsSave;
};

void PrintTo(const NormalisationCase &value, std::ostream *out)
{
    *out << value.name;
}

class Normalisation : public ::testing::TestWithParam<NormalisationCase> { };

TEST_P(Normalisation, ForcesTheGlobalStreamOnlyForArchivesThatDoNotNarrow)
{
    const NormalisationCase c = GetParam();
    SessionHarness h;
    WindowState document = makeDocument(c.source, c.base);
    document.baseUsesGlobalLogStream = c.storedGlobal;
    auto session = h.make(document);

    EXPECT_EQ(session->document().baseUsesGlobalLogStream, c.expectedGlobal);
    // One millisecond short of the delay nothing may be written, and the next millisecond
    // completes the 400. This pins the delay from both sides.
    h.clock.advance(399ms);
    EXPECT_EQ(h.store.saveCount(), 0);
    h.clock.advance(1ms);
    EXPECT_EQ(h.store.saveCount(), c.expectsSave ? 1 : 0);
    if (c.expectsSave) {
        // Reads the stored copy back, so the corrected flag is shown to reach the store and not
        // just the session's own document.
        EXPECT_TRUE(h.store.load(document.id)->baseUsesGlobalLogStream);
    }
}

// The flag is turned on in the first two rows alone: an archive whose base filter is empty or
// always true. An archive that already has it needs no save, and a host window that stores it
// keeps it, so the flag is not cleared where it is not forced.
INSTANTIATE_TEST_SUITE_P(Table, Normalisation,
    ::testing::Values(NormalisationCase{"archiveEmpty", SessionLogSource::logArchive,
                          BaseFilter::Empty, false, true, true},
        NormalisationCase{
            "archiveRawTrue", SessionLogSource::logArchive, BaseFilter::RawTrue, false, true, true},
        NormalisationCase{"archiveAlreadyGlobal", SessionLogSource::logArchive, BaseFilter::Empty,
            true, true, false},
        NormalisationCase{"archiveNarrowing", SessionLogSource::logArchive, BaseFilter::Narrowing,
            false, false, false},
        NormalisationCase{
            "hostEmpty", SessionLogSource::host, BaseFilter::Empty, false, false, false},
        NormalisationCase{"simulatorRawTrue", SessionLogSource::simulatorStub, BaseFilter::RawTrue,
            false, false, false},
        NormalisationCase{"hostNarrowingGlobal", SessionLogSource::host, BaseFilter::Narrowing,
            true, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionLifecycle, BasePredicateIsDerivedFromTheBaseFilterNotTrustedFromTheDocument)
{
    SessionHarness h;
    WindowState document = makeDocument(SessionLogSource::host, BaseFilter::RawTrue);
    // The padding and the typographic quotes must both go: the derived predicate is trimmed and
    // has straight quotes.
    document.baseFieldConfig.rawPredicate = QStringLiteral("  subsystem == \u201Ca\u201D  ");
    // This disagrees with the filter above on purpose. If the session kept the document's value,
    // the window would show one filter and apply another.
    document.basePredicate = QStringLiteral("TRUEPREDICATE");
    auto session = h.make(document);
    EXPECT_EQ(session->document().basePredicate, QStringLiteral("subsystem == \"a\""));
}

TEST(SessionLifecycle, NewSessionHasEmptyBuffersAndFollowsItsVisibleLanes)
{
    SessionHarness h;
    LaneModel hidden = subsystemLane(QStringLiteral("b"), 1);
    hidden.isVisible = false;
    const LaneModel shown = allLane();
    auto session = h.make(liveDocument({shown, hidden}));

    // A hidden lane has a buffer and an evaluator like a shown one; being hidden just keeps it out
    // of the followed set.
    EXPECT_EQ(session->laneBuffers().size(), 2);
    EXPECT_TRUE(session->laneBuffers().value(hidden.id).isEmpty());
    EXPECT_EQ(session->followLiveLaneIDs(), QSet<QUuid>({shown.id}));
    EXPECT_EQ(session->evaluators().size(), 2);
    EXPECT_FALSE(session->hasUserEdits());
    EXPECT_FALSE(session->isStreaming());
    // Making a session does not start the stream; that takes a call to startStreaming.
    EXPECT_EQ(h.streamer->startCount(), 0);
}

TEST(SessionLifecycle, InvalidLanePredicateIsReportedAndTheLaneGetsNoEvaluator)
{
    SessionHarness h;
    // A predicate of spaces counts as invalid and does not fall back to matching everything. The
    // lane stays in the document with an error, and the one evaluator belongs to the other lane.
    const LaneModel broken = rawLane(QStringLiteral("Broken"), QStringLiteral("   "));
    auto session = h.make(liveDocument({allLane(), broken}));
    EXPECT_TRUE(session->predicateErrorByLane().contains(broken.id));
    EXPECT_EQ(session->evaluators().size(), 1);
}

// One row of the rename table. An empty name for the other saved layout or other window means that
// no such window is put in the store. The expected flag stands for the return value, the edit
// mark, the signal and the save, which must all agree.
struct RenameCase {
    const char *name;
    const char *proposed;
    bool savedWindow;
    const char *otherSavedName;
    const char *otherWindowName;
    bool expected;
    const char *expectedName;
    bool expectedSaved;
};

void PrintTo(const RenameCase &value, std::ostream *out)
{
    *out << value.name;
}

class Rename : public ::testing::TestWithParam<RenameCase> { };

TEST_P(Rename, FollowsTheNamingRules)
{
    const RenameCase c = GetParam();
    SessionHarness h;
    WindowState document = liveDocument();
    document.name = QStringLiteral("Current");
    document.isSavedLayout = c.savedWindow;
    // Tests the first character, so an empty string adds no competing window.
    if (*c.otherSavedName) {
        WindowState other = liveDocument();
        other.name = QString::fromUtf8(c.otherSavedName);
        other.isSavedLayout = true;
        // Putting a window in the store directly does not raise the save count, which is why a
        // refused rename can expect zero saves below.
        h.store.put(other);
    }
    if (*c.otherWindowName) {
        WindowState other = liveDocument();
        other.name = QString::fromUtf8(c.otherWindowName);
        h.store.put(other);
    }
    auto session = h.make(document);
    QSignalSpy documentSpy(session.get(), &WindowViewModel::documentChanged);

    EXPECT_EQ(session->rename(QString::fromUtf8(c.proposed)), c.expected);
    // A refused rename must leave both the name and the saved-layout mark as they were, so these
    // are checked in the refused rows too.
    EXPECT_EQ(session->document().name, QString::fromUtf8(c.expectedName));
    EXPECT_EQ(session->document().isSavedLayout, c.expectedSaved);
    EXPECT_EQ(session->hasUserEdits(), c.expected);
    EXPECT_EQ(documentSpy.count(), c.expected ? 1 : 0);
    h.clock.advance(400ms);
    EXPECT_EQ(h.store.saveCount(), c.expected ? 1 : 0);
}

// Names are trimmed first, and a blank or unchanged one is refused. "Untitled Window 3" counts as
// an automatic name: it leaves an ordinary window unsaved, is refused for a saved one, and must
// not be in use by another window. With 0 or in lower case it is a custom name, which makes the
// window a saved layout. A custom name clashes with saved layouts alone, and case matters, so
// "foo" is free beside "Foo".
INSTANTIATE_TEST_SUITE_P(Table, Rename,
    ::testing::Values(RenameCase{"paddedCustomName", "  Foo \n", false, "", "", true, "Foo", true},
        RenameCase{"unchanged", "Current", false, "", "", false, "Current", false},
        RenameCase{"blank", " \t", false, "", "", false, "Current", false},
        RenameCase{
            "untitledForSavedWindow", "Untitled Window 3", true, "", "", false, "Current", true},
        RenameCase{"untitledForOrdinaryWindow", "Untitled Window 3", false, "", "", true,
            "Untitled Window 3", false},
        RenameCase{"untitledTaken", "Untitled Window 3", false, "", "Untitled Window 3", false,
            "Current", false},
        RenameCase{"untitledZeroIsCustom", "Untitled Window 0", true, "", "", true,
            "Untitled Window 0", true},
        RenameCase{"lowerCaseUntitledIsCustom", "untitled window 3", false, "", "", true,
            "untitled window 3", true},
        RenameCase{"customTakenBySavedWindow", "Foo", false, "Foo", "", false, "Current", false},
        RenameCase{"customUsedByOrdinaryWindow", "Foo", false, "", "Foo", true, "Foo", true},
        RenameCase{"caseCounts", "foo", false, "Foo", "", true, "foo", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionLifecycle, ReplacingWithAnEqualDocumentNotifiesNobodyAndSavesNothing)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    QSignalSpy documentSpy(session.get(), &WindowViewModel::documentChanged);
    // An equal document is recognised by value, so observers are not made to redraw for nothing.
    session->replaceDocument(session->document());
    EXPECT_EQ(documentSpy.count(), 0);

    WindowState renamed = session->document();
    renamed.name = QStringLiteral("Other");
    session->replaceDocument(renamed);
    EXPECT_EQ(documentSpy.count(), 1);
    // Well past the save delay there is still no save: a replacement is announced, but by itself
    // it is neither written back nor counted as a user edit.
    h.clock.advance(1s);
    EXPECT_EQ(h.store.saveCount(), 0);
    EXPECT_FALSE(session->hasUserEdits());
}

TEST(SessionLifecycle, ReplacingWithAnArchiveThatDoesNotNarrowForcesTheGlobalStreamAndSaves)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    WindowState archive = makeDocument(SessionLogSource::logArchive, BaseFilter::Empty);
    // The id is carried over so that the archive document replaces the same window and is saved
    // under its id.
    archive.id = session->document().id;
    session->replaceDocument(archive);
    EXPECT_TRUE(session->document().baseUsesGlobalLogStream);
    // A plain replacement saves nothing, so this save comes from forcing the flag. Documents that
    // arrive later are thus corrected in the same way as the one a session starts with.
    h.clock.advance(400ms);
    EXPECT_EQ(h.store.saveCount(), 1);
}

TEST(SessionLifecycle, ResetOfAnArchiveFollowsNothingWhileALiveResetKeepsStaleFollowedIDs)
{
    SessionHarness h;
    const LaneModel lane = allLane();
    auto archive
        = h.make(makeDocument(SessionLogSource::logArchive, BaseFilter::Narrowing, {lane}));
    // A new archive session follows its visible lane just as a live one does, and the reset is
    // what empties the set.
    EXPECT_EQ(archive->followLiveLaneIDs(), QSet<QUuid>({lane.id}));
    archive->resetSession();
    EXPECT_TRUE(archive->followLiveLaneIDs().isEmpty());

    auto live = h.make(liveDocument({lane}));
    const LaneModel replacement = allLane(QStringLiteral("New"));
    WindowState changed = live->document();
    changed.lanes = {replacement};
    live->replaceDocument(changed);
    live->resetSession();
    // A live reset adds the visible lanes to the set and does not prune it, so the id of the
    // replaced lane stays. The buffers are rebuilt from the current lanes and have just the new
    // key. Code that reads the followed set must expect ids without a lane.
    EXPECT_EQ(live->followLiveLaneIDs(), QSet<QUuid>({lane.id, replacement.id}));
    EXPECT_EQ(live->laneBuffers().keys(), QList<QUuid>({replacement.id}));
}

TEST(SessionLifecycle, ResetDropsQueuedEntriesBuffersAndTheStreamError)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    session->startStreaming();
    h.streamer->terminate(LogStreamResult(std::unexpected(LogStreamError::processExited(2, {}))));
    // The end of the stream reaches the session through the event loop, so the error is not relied
    // on until the queue has been delivered.
    SessionHarness::deliverQueued();
    ASSERT_TRUE(session->streamError());
    // Left waiting on purpose, so that the reset has an entry to drop before it is flushed.
    session->enqueue(entry(QStringLiteral("a")));
    const quint64 generation = session->ingestGeneration();

    session->resetSession();
    // Gives a flush that survived the reset time to run. If the queued entry were still held, it
    // would show up in the session buffer now.
    h.clock.advance(1s);
    EXPECT_EQ(session->ingestGeneration(), generation + 1);
    EXPECT_TRUE(session->pendingEvents().isEmpty());
    EXPECT_TRUE(session->sessionEventBuffer().isEmpty());
    EXPECT_FALSE(session->streamError());
    EXPECT_FALSE(session->isFlushPending());
}

TEST(SessionLifecycle, ClearingAnArchiveMarksEveryLaneClearedAndKeepsTheFollowSet)
{
    SessionHarness h;
    const LaneModel a = allLane();
    const LaneModel b = subsystemLane(QStringLiteral("b"), 1);
    auto session
        = h.make(makeDocument(SessionLogSource::logArchive, BaseFilter::Narrowing, {a, b}));
    // For an archive, clearing marks the lanes as cleared and leaves the ingest generation at 0,
    // unlike a live window, where clearing raises it.
    session->clearBuffers();
    EXPECT_EQ(session->laneArchiveCleared(), QSet<QUuid>({a.id, b.id}));
    EXPECT_EQ(session->followLiveLaneIDs(), QSet<QUuid>({a.id, b.id}));
    EXPECT_EQ(session->ingestGeneration(), 0u);
}

TEST(SessionLifecycle, ClearingALiveWindowEmptiesEveryExistingBufferAndKeepsTheKeys)
{
    SessionHarness h;
    const LaneModel a = allLane();
    auto session = h.make(liveDocument({a}));
    h.feed(*session, {entry(QStringLiteral("1"))});
    ASSERT_EQ(session->laneBuffers().value(a.id).size(), 1);
    // At this point entry 1 is in the buffers and entry 2 is still queued, so the clear has to
    // deal with both places.
    session->enqueue(entry(QStringLiteral("2")));

    session->clearBuffers();
    h.clock.advance(1s);
    // The buffer is emptied but its key stays, so a lookup for an existing lane still finds an
    // entry.
    EXPECT_EQ(session->laneBuffers().keys(), QList<QUuid>({a.id}));
    EXPECT_TRUE(session->laneBuffers().value(a.id).isEmpty());
    EXPECT_TRUE(session->sessionEventBuffer().isEmpty());
    EXPECT_TRUE(session->pendingEvents().isEmpty());
    EXPECT_TRUE(session->laneArchiveCleared().isEmpty());
    // Clearing a live window raises the generation by one, as a reset does.
    EXPECT_EQ(session->ingestGeneration(), 1u);
}

TEST(SessionLifecycle, WindowFrameIsRoundedAndStoredOnlyWhenItChanges)
{
    struct Case {
        double x, y, w, h;
        WindowFrameCodable stored;
    };
    // Halves round away from zero: 10.5 becomes 11 and -10.5 becomes -11, where adding a half and
    // rounding down would give -10. Likewise -0.5 becomes -1, while 0.49 falls to 0.
    const Case cases[] = {
        {10.5, -10.5, 800.4, 600.6, {11, -11, 800, 601}},
        {-0.5, 0.49, 1.5, 2.5, {-1, 0, 2, 3}},
    };
    for (const Case &c : cases) {
        SessionHarness h;
        auto session = h.make(liveDocument());
        session->setWindowFrame(c.x, c.y, c.w, c.h);
        ASSERT_TRUE(session->document().windowFrame);
        EXPECT_EQ(*session->document().windowFrame, c.stored);
        h.clock.advance(400ms);
        EXPECT_EQ(h.store.saveCount(), 1);

        // Values that round to the stored frame change nothing.
        QSignalSpy documentSpy(session.get(), &WindowViewModel::documentChanged);
        // For the first case this passes 11.2 and -11.2, which round back to 11 and -11. The
        // comparison is therefore made on rounded values, which keeps tiny moves from causing a
        // signal and a save.
        session->setWindowFrame(
            c.stored.x + 0.2, c.stored.y - 0.2, c.stored.width, c.stored.height);
        h.clock.advance(1s);
        EXPECT_EQ(documentSpy.count(), 0);
        EXPECT_EQ(h.store.saveCount(), 1);
        // Moving or resizing a window is saved but does not mark it as edited by the user.
        EXPECT_FALSE(session->hasUserEdits());
    }
}

TEST(SessionLifecycle, VisibleLanesAreSortedStablyByOrderWithoutHiddenLanes)
{
    SessionHarness h;
    // This lane and the next share order 2, so their document order has to decide. The hidden lane
    // has the lowest order and would come first if it were not left out.
    LaneModel first = subsystemLane(QStringLiteral("first"), 2);
    LaneModel second = subsystemLane(QStringLiteral("second"), 2);
    LaneModel hidden = subsystemLane(QStringLiteral("hidden"), 0);
    hidden.isVisible = false;
    LaneModel front = subsystemLane(QStringLiteral("front"), 1);
    auto session = h.make(liveDocument({first, second, hidden, front}));
    QStringList titles;
    for (const LaneModel &lane : session->visibleLanes())
        titles.append(lane.title);
    EXPECT_EQ(titles, QStringList({"front", "first", "second"}));
}

TEST(SessionLifecycle, SettersOfObservableFlagsNotifyOnlyOnChange)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    QSignalSpy prompt(session.get(), &WindowViewModel::simulatorDisconnectPromptChanged);
    // The flag starts as false, so setting false again is no change and must stay silent.
    session->setSimulatorDisconnectPrompt(false);
    EXPECT_EQ(prompt.count(), 0);
    session->setSimulatorDisconnectPrompt(true);
    EXPECT_EQ(prompt.count(), 1);

    QSignalSpy edits(session.get(), &WindowViewModel::hasUserEditsChanged);
    session->setHasUserEdits(false);
    EXPECT_EQ(edits.count(), 0);
    session->setHasUserEdits(true);
    // The repeated call is the point here: two calls with true give one signal, so a listener may
    // treat each signal as a real change.
    session->setHasUserEdits(true);
    EXPECT_EQ(edits.count(), 1);
}

} // namespace
