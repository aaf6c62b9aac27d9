/*
 * Drives a window session through adding, copying, removing and editing lanes, then checks the
 * document, the lane buffers and the edit state it leaves behind. Each test builds its own
 * harness, makes a session from a document and calls the session directly. Entries fed through the
 * harness are kept in a session buffer as well as in the matching lanes, and the copy and commit
 * tests rely on this to refill a lane. Work that the session posts for later runs when
 * deliverQueued is called, and delayed saves run when the harness clock is advanced.
 */
#include "support/SessionHarness.h"

#include "filter/PredicateCompiler.h"

#include <gtest/gtest.h>

namespace {

// List position and order agree here (0, 1, 2), so a test can tell a lane appended to the list
// from one placed by its order. The next order after the last lane is 3.
QList<LaneModel> threeLanes()
{
    return {subsystemLane(QStringLiteral("a"), 0), subsystemLane(QStringLiteral("b"), 1),
        subsystemLane(QStringLiteral("c"), 2)};
}

TEST(SessionLaneEditing, ANewLaneOpensInItsEditorAfterTheCurrentTurn)
{
    SessionHarness h;
    auto session = h.make(liveDocument(threeLanes()));
    session->addLane();

    ASSERT_EQ(session->document().lanes.size(), 4);
    const LaneModel lane = session->document().lanes.last();
    EXPECT_EQ(lane.order, 3);
    EXPECT_EQ(lane.title, QStringLiteral("New Lane"));
    EXPECT_EQ(lane.colorHex, QStringLiteral("#8b8d98"));
    EXPECT_EQ(lane.width, 336);
    // A predicate that matches nothing keeps the new lane empty until the user has chosen a
    // filter.
    EXPECT_EQ(lane.predicate, QStringLiteral("FALSEPREDICATE"));
    // QHash and QMap both give a default value for a missing key, so the key is checked first; the
    // empty buffer below would otherwise prove nothing.
    EXPECT_TRUE(session->laneBuffers().contains(lane.id));
    EXPECT_TRUE(session->laneBuffers().value(lane.id).isEmpty());
    EXPECT_TRUE(session->hasUserEdits());
    EXPECT_TRUE(session->isSavePending());
    EXPECT_EQ(session->evaluators().size(), 4);
    // Adding the lane and marking it for saving happen at once, but opening its editor is posted
    // to the event loop. The lane is therefore not in edit mode until the queued call is delivered
    // below.
    EXPECT_FALSE(session->editingLaneIDs().contains(lane.id));

    SessionHarness::deliverQueued();
    EXPECT_TRUE(session->editingLaneIDs().contains(lane.id));
    // The snapshot holds the lane as it was when its editor opened, which is what a cancel has to
    // go back to.
    EXPECT_EQ(session->editSnapshots().value(lane.id), lane);
}

TEST(SessionLaneEditing, ANewLaneIsOrderedAfterEveryLaneEvenAfterARemoval)
{
    SessionHarness h;
    QList<LaneModel> lanes = threeLanes();
    auto session = h.make(liveDocument(lanes));
    // Orders 0 and 2 are left. An order taken from the lane count would be 2 and collide with the
    // last lane, while one past the highest order gives 3.
    session->removeLane(lanes[1].id);
    session->addLane();
    EXPECT_EQ(session->document().lanes.last().order, 3);
}

TEST(SessionLaneEditing, ACopySortsRightAfterItsSourceAndIsFilledFromTheSessionBuffer)
{
    SessionHarness h;
    QList<LaneModel> lanes = threeLanes();
    lanes[1].title = QStringLiteral("Errors");
    // A paused lane takes no entries, so the source buffer stays empty while the session buffer
    // still collects all three. Anything found in the copy must then come from the session buffer
    // and not from the source lane.
    lanes[1].isPaused = true;
    auto session = h.make(liveDocument(lanes));
    session->startStreaming();
    h.feed(*session, {entry("1", "b"), entry("2", "a"), entry("3", "b")});
    ASSERT_TRUE(session->laneBuffers().value(lanes[1].id).isEmpty());

    session->duplicateLane(lanes[1].id);

    ASSERT_EQ(session->document().lanes.size(), 4);
    // The copy is appended to the list although it sorts in the middle. It takes order 2, its
    // source keeps 1, and the lane that had 2 moves to 3.
    const LaneModel copy = session->document().lanes.last();
    EXPECT_EQ(copy.title, QStringLiteral("Errors copy"));
    EXPECT_NE(copy.id, lanes[1].id);
    EXPECT_EQ(copy.order, 2);
    EXPECT_EQ(session->document().lanes[1].order, 1);
    EXPECT_EQ(session->document().lanes[2].order, 3);
    // The copy carries the source's filter on subsystem b, so entries 1 and 3 pass and entry 2,
    // from subsystem a, is left out.
    EXPECT_EQ(idsOf(session->laneBuffers().value(copy.id)), (QStringList{"1", "3"}));
    EXPECT_TRUE(session->hasUserEdits());

    // An id that no lane has is ignored and adds nothing.
    session->duplicateLane(QUuid::createUuid());
    EXPECT_EQ(session->document().lanes.size(), 4);
}

TEST(SessionLaneEditing, RemovalKeepsOneLaneAndForgetsTheEditState)
{
    SessionHarness h;
    // The gap between 0 and 5 shows that removal does not renumber the lanes that stay: the
    // survivor keeps order 5.
    QList<LaneModel> lanes = {allLane("one", 0), allLane("two", 5)};
    auto session = h.make(liveDocument(lanes));
    session->beginEditing(lanes[0].id);
    session->removeLane(lanes[0].id);
    ASSERT_EQ(session->document().lanes.size(), 1);
    EXPECT_EQ(session->document().lanes[0].order, 5);
    EXPECT_FALSE(session->laneBuffers().contains(lanes[0].id));
    EXPECT_TRUE(session->editingLaneIDs().isEmpty());
    EXPECT_TRUE(session->editSnapshots().isEmpty());

    // The save for the first removal is still waiting on the clock. Removing the last lane is
    // refused, so advancing by the delay brings one save for both calls.
    const int saves = h.store.saveCount();
    session->removeLane(lanes[1].id);
    EXPECT_EQ(session->document().lanes.size(), 1);
    h.clock.advance(WindowViewModel::saveDelay);
    EXPECT_EQ(h.store.saveCount(), saves + 1);
}

TEST(SessionLaneEditing, RemovingALaneDropsTheSelectionAndFocusHeldInIt)
{
    SessionHarness h;
    QList<LaneModel> lanes = threeLanes();
    auto session = h.make(liveDocument(lanes));
    // No entries were fed, so the selection is held by lane and entry id alone and does not depend
    // on the entry being in a buffer.
    session->setSelectedEventIDs({QStringLiteral("1")}, lanes[0].id);
    session->setFocusedLogListLaneID(lanes[0].id);

    // A selection in another lane stays where it is.
    session->removeLane(lanes[1].id);
    EXPECT_EQ(session->selectedLog(), (WindowLogSelection{lanes[0].id, QStringLiteral("1")}));
    EXPECT_EQ(session->focusedLogListLaneID(), lanes[0].id);

    session->removeLane(lanes[0].id);
    EXPECT_FALSE(session->selectedLog());
    EXPECT_FALSE(session->focusedLogListLaneID());
}

TEST(SessionLaneEditing, RemovingALaneTheWindowDoesNotHaveChangesNothing)
{
    SessionHarness h;
    auto session = h.make(liveDocument(threeLanes()));
    // The spy is attached after the session is made, so it counts just the signals that the
    // removal causes.
    QSignalSpy documentSpy(session.get(), &WindowViewModel::documentChanged);
    session->removeLane(QUuid::createUuid());
    EXPECT_EQ(session->document().lanes.size(), 3);
    EXPECT_EQ(documentSpy.count(), 0);
    EXPECT_FALSE(session->hasUserEdits());
    EXPECT_FALSE(session->isSavePending());
}

// One row of the commit table. The raw flag chooses between a typed predicate and one compiled
// from the fields, and matchAll is the second argument of commitEdit.
struct CommitCase {
    const char *name;
    bool raw;
    QString rawText;
    QString message;
    bool matchAll;
    QString expectedPredicate; // empty: the compiled filter
    MatchMode expectedMode;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const CommitCase &value, std::ostream *out)
{
    *out << value.name;
}

class CommitEdit : public ::testing::TestWithParam<CommitCase> { };

TEST_P(CommitEdit, SetsModePredicateAndSearchText)
{
    const CommitCase c = GetParam();
    SessionHarness h;
    LaneModel lane = allLane();
    // The old text must be gone after the commit, even in the rows where the message field is
    // empty and the search text becomes empty too.
    lane.localSearchText = QStringLiteral("old search");
    auto session = h.make(liveDocument({lane}));
    session->beginEditing(lane.id);

    LaneModel draft = session->document().lanes[0];
    draft.fieldConfig = FieldConfig::empty();
    draft.fieldConfig.usesRawPredicate = c.raw;
    draft.fieldConfig.rawPredicate = c.rawText;
    draft.fieldConfig.messageContains = c.message;
    if (c.raw)
        draft.predicate = c.rawText;
    draft.retentionHistoryLimit = 500;

    // An empty optional means the commit was accepted; a refusal returns the message to show.
    EXPECT_EQ(session->commitEdit(draft, c.matchAll), std::nullopt);
    const LaneModel stored = session->document().lanes[0];
    EXPECT_EQ(stored.predicate,
        c.expectedPredicate.isEmpty() ? compiledPredicate(draft.fieldConfig) : c.expectedPredicate);
    // If compiling the draft gave an empty string, the comparison above could pass with nothing
    // stored, so emptiness is ruled out separately.
    EXPECT_FALSE(stored.predicate.isEmpty());
    EXPECT_EQ(stored.matchMode, c.expectedMode);
    EXPECT_EQ(stored.localSearchText, c.message);
    // The draft asked for 500 and the lane stores 1000, so the limit is adjusted on commit and not
    // copied as given.
    EXPECT_EQ(stored.retentionHistoryLimit, 1000);
    EXPECT_FALSE(session->editingLaneIDs().contains(lane.id));
    EXPECT_TRUE(session->hasUserEdits());
}

// Match-all turns a field filter into TRUEPREDICATE but leaves a typed predicate as it is; both
// report the mode All. The filtered row has the message "boot", which ends up in the compiled
// predicate's source field and in the local search text.
INSTANTIATE_TEST_SUITE_P(Table, CommitEdit,
    ::testing::Values(
        CommitCase{"fieldMatchAll", false, "", "", true, "TRUEPREDICATE", MatchMode::All},
        CommitCase{"rawMatchAll", true, "subsystem == \"x\"", "", true, "subsystem == \"x\"",
            MatchMode::All},
        CommitCase{"fieldFiltered", false, "", "boot", false, "", MatchMode::Filtered}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionLaneEditing, ARefusedCommitChangesNothingAndCancelRestoresTheLane)
{
    SessionHarness h;
    LaneModel lane = allLane();
    auto session = h.make(liveDocument({lane}));
    const LaneModel before = session->document().lanes[0];
    session->beginEditing(lane.id);
    LaneModel draft = before;
    draft.title = QStringLiteral("Changed");
    // The comparison has no right-hand side, so the predicate cannot be parsed and the commit must
    // fail before it writes the changed title.
    draft.fieldConfig.rawPredicate = QStringLiteral("subsystem ==");
    draft.predicate = draft.fieldConfig.rawPredicate;

    const auto message = session->commitEdit(draft, false);
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->isEmpty());
    EXPECT_EQ(session->document().lanes[0], before);
    // A refused commit leaves the editor open, so the user can correct the text or cancel.
    EXPECT_TRUE(session->editingLaneIDs().contains(lane.id));
    EXPECT_FALSE(session->hasUserEdits());

    session->cancelEditing(lane.id);
    EXPECT_EQ(session->document().lanes[0], before);
    EXPECT_TRUE(session->editSnapshots().isEmpty());
    EXPECT_FALSE(session->isSavePending());
}

TEST(SessionLaneEditing, ACommitForARemovedLaneIsRefused)
{
    SessionHarness h;
    QList<LaneModel> lanes = {allLane("one", 0), allLane("two", 1)};
    auto session = h.make(liveDocument(lanes));
    session->beginEditing(lanes[0].id);
    // The draft outlives its lane: it carries an id that the document no longer has once the lane
    // is removed.
    LaneModel draft = lanes[0];
    session->removeLane(lanes[0].id);
    EXPECT_EQ(session->commitEdit(draft, true), QStringLiteral("Lane not found."));
    EXPECT_EQ(session->document().lanes.size(), 1);
}

TEST(SessionLaneEditing, ACommittedEditRefiltersTheLaneFromTheSessionBuffer)
{
    SessionHarness h;
    LaneModel lane = subsystemLane(QStringLiteral("a"));
    auto session = h.make(liveDocument({lane}));
    session->startStreaming();
    h.feed(*session, {entry("1", "a"), entry("2", "b"), entry("3", "a")});
    ASSERT_EQ(idsOf(session->laneBuffers().value(lane.id)), (QStringList{"1", "3"}));

    // No editor was opened first; a commit works from the draft alone. Entry 2 was rejected by the
    // old filter, yet it can appear now because the session buffer kept it.
    LaneModel draft = session->document().lanes[0];
    draft.fieldConfig.rawPredicate = QStringLiteral("subsystem == \"b\"");
    draft.predicate = draft.fieldConfig.rawPredicate;
    ASSERT_EQ(session->commitEdit(draft, false), std::nullopt);
    EXPECT_EQ(idsOf(session->laneBuffers().value(lane.id)), QStringList{"2"});
    // The lane is read from the document again, as the local copy still has the old predicate.
    EXPECT_EQ(idsOf(session->visibleEvents(session->document().lanes[0])), QStringList{"2"});
}

TEST(SessionLaneEditing, ALaneWhosePredicateCannotBeDecidedShowsItAsItsErrorUntilEdited)
{
    SessionHarness h;
    // On forty letters a, the first alternative can be split into ones and twos in an exponential
    // number of ways, all failing for want of a b, before the second alternative is tried. The
    // text "short" fails the first at once and matches the second.
    const LaneModel runaway = rawLane(
        QStringLiteral("runaway"), QStringLiteral(R"(eventMessage MATCHES "(a|aa)+b|.*")"));
    const LaneModel all = allLane(QStringLiteral("all"), 1);
    auto session = h.make(liveDocument({runaway, all}));
    session->startStreaming();
    QSignalSpy errors(session.get(), &WindowViewModel::laneChanged);
    const QString forty(40, u'a');
    h.feed(*session, {entry("1", "x", "short"), entry("2", "x", forty), entry("3", "x", "short")});

    // The undecided entry is reported on the lane, which then takes nothing more (as a lane
    // with an invalid predicate takes nothing), while the other lane goes on.
    EXPECT_EQ(laneChanges(errors, WindowViewModel::LaneChange::PredicateError), 1);
    // The count over all lanes and the count for this lane are both 1, so the other lane reported
    // no error and this one reported once for the whole batch.
    EXPECT_EQ(laneChanges(errors, WindowViewModel::LaneChange::PredicateError, runaway.id), 1);
    EXPECT_TRUE(session->predicateErrorByLane()
            .value(runaway.id)
            .startsWith(u"MATCHES \"(a|aa)+b|.*\" could not be decided"))
        << session->predicateErrorByLane().value(runaway.id).toStdString();
    // Entry 3 would match, but it comes after the undecided entry 2, when the lane has already
    // stopped taking entries.
    EXPECT_EQ(idsOf(session->laneBuffers().value(runaway.id)), QStringList{"1"});
    h.feed(*session, {entry("4", "x", "short")});
    EXPECT_EQ(idsOf(session->laneBuffers().value(runaway.id)), QStringList{"1"});
    EXPECT_EQ(idsOf(session->laneBuffers().value(all.id)), (QStringList{"1", "2", "3", "4"}));
    // Other lanes changing leaves the report in place.
    session->addLane();
    EXPECT_TRUE(session->predicateErrorByLane().contains(runaway.id));

    // A new predicate clears it, and the lane is refilled by the new one.
    LaneModel draft = session->document().lanes[0];
    draft.fieldConfig.rawPredicate = QStringLiteral(R"(eventMessage MATCHES "a+")");
    draft.predicate = draft.fieldConfig.rawPredicate;
    ASSERT_EQ(session->commitEdit(draft, false), std::nullopt);
    EXPECT_FALSE(session->predicateErrorByLane().contains(runaway.id));
    // The refill runs over the session buffer, so entry 2, which caused the error, is now the one
    // match; "short" has no letter a.
    EXPECT_EQ(idsOf(session->laneBuffers().value(runaway.id)), QStringList{"2"});
}

} // namespace
