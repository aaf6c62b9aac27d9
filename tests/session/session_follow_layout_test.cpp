/*
 * Checks the running state of a window around its lanes: which lanes follow the live end, which
 * list has focus, which entry is selected, and how lanes are sized, hidden and ordered. The tests
 * build lanes first, put copies into a document, let the harness make a session and then look
 * lanes up by id. Where entries matter, the session streams and is fed before a search text or
 * selection is applied. Follow, focus and selection are checked to leave the document unedited,
 * while layout changes mark an edit and schedule a save that lands after saveDelay.
 */
#include "support/SessionHarness.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Documents receive copies of these lanes, so flags must be set before the document is built.
// Afterwards the ids are the link between a member here and the lane in the session.
struct ThreeLanes {
    LaneModel a = subsystemLane(QStringLiteral("a"), 0);
    LaneModel b = subsystemLane(QStringLiteral("b"), 1);
    LaneModel c = subsystemLane(QStringLiteral("c"), 2);
};

TEST(SessionFollow, GoingLiveFollowsVisibleLanesUnpausesAllAndBumpsOnlyTheWindowToken)
{
    SessionHarness h;
    ThreeLanes l;
    // The lanes differ on purpose: a is visible but paused, b is visible and running, c is hidden
    // and paused. Going live must unpause c without following it.
    l.a.isPaused = true;
    l.c.isVisible = false;
    l.c.isPaused = true;
    WindowState document = liveDocument({l.a, l.b, l.c});
    document.isPaused = true;
    auto session = h.make(document);
    // Drops both visible lanes from the followed set, so finding them there afterwards is the work
    // of goLive.
    session->stopFollowing(l.a.id);
    session->stopFollowing(l.b.id);

    session->goLive();

    EXPECT_EQ(session->followLiveLaneIDs(), (QSet<QUuid>{l.a.id, l.b.id}));
    // Going live bumps the window's token once, from 0 to 1, and writes no per-lane token, unlike
    // toggleFollow, which bumps the token of its lane.
    EXPECT_EQ(session->scrollToLiveToken(), 1);
    EXPECT_TRUE(session->laneScrollToLiveToken().isEmpty());
    EXPECT_FALSE(session->document().isPaused);
    for (const LaneModel &lane : session->document().lanes)
        EXPECT_FALSE(lane.isPaused) << lane.title.toStdString();
    EXPECT_TRUE(session->isStreaming());
    EXPECT_FALSE(session->hasUserEdits());
}

TEST(SessionFollow, GoingLiveInAnArchiveLeavesTheFollowStateAndForgetsClearedLanes)
{
    SessionHarness h;
    ThreeLanes l;
    auto session
        = h.make(makeDocument(SessionLogSource::logArchive, BaseFilter::Narrowing, {l.a, l.b}));
    session->stopFollowing(l.a.id);
    // Taken after lane a was dropped: if goLive followed the visible lanes here as in a live
    // window, a would come back and the sets would differ.
    const QSet<QUuid> followed = session->followLiveLaneIDs();

    session->goLive();

    EXPECT_EQ(session->followLiveLaneIDs(), followed);
    EXPECT_EQ(session->scrollToLiveToken(), 0);
    EXPECT_TRUE(session->laneArchiveCleared().isEmpty());
    EXPECT_FALSE(session->isStreaming());
}

TEST(SessionFollow, TheFollowButtonStopsAFollowedLaneAndStartsAnUnfollowedOne)
{
    SessionHarness h;
    ThreeLanes l;
    l.a.isPaused = true;
    WindowState document = liveDocument({l.a, l.b});
    // The window and lane a are both paused, so following the lane again must lift two separate
    // flags.
    document.isPaused = true;
    auto session = h.make(document);
    ASSERT_TRUE(session->followLiveLaneIDs().contains(l.a.id));

    session->toggleFollow(l.a.id);
    EXPECT_FALSE(session->followLiveLaneIDs().contains(l.a.id));
    // Stopping leaves the pause in place and starts no stream. The second toggle below lifts the
    // pause, starts the stream and bumps the lane's token.
    EXPECT_TRUE(session->document().isPaused);
    EXPECT_FALSE(session->isStreaming());
    EXPECT_FALSE(session->isSavePending());

    session->toggleFollow(l.a.id);
    EXPECT_TRUE(session->followLiveLaneIDs().contains(l.a.id));
    EXPECT_FALSE(session->document().isPaused);
    EXPECT_FALSE(session->document().lanes[0].isPaused);
    EXPECT_TRUE(session->isStreaming());
    EXPECT_EQ(session->laneScrollToLiveToken().value(l.a.id), 1);
    // value() gives 0 for an id without an entry, so this holds for a lane that was never bumped.
    EXPECT_EQ(session->laneScrollToLiveToken().value(l.b.id), 0);

    // An unknown lane still starts the stream and is marked as followed.
    const QUuid unknown = QUuid::createUuid();
    session->toggleFollow(unknown);
    EXPECT_TRUE(session->followLiveLaneIDs().contains(unknown));
    EXPECT_EQ(session->laneScrollToLiveToken().value(unknown), 1);
}

TEST(SessionFollow, RescrollingBumpsEveryFollowedLaneAndNothingWhenNoneIsFollowed)
{
    SessionHarness h;
    ThreeLanes l;
    auto session = h.make(liveDocument({l.a, l.b}));
    session->stopFollowing(l.b.id);
    session->rescrollFollowedLanes();
    EXPECT_EQ(session->laneScrollToLiveToken().value(l.a.id), 1);
    EXPECT_EQ(session->laneScrollToLiveToken().value(l.b.id), 0);

    session->stopFollowing(l.a.id);
    // With no lane followed, the rescroll must leave the map equal to this copy, in which a is
    // still at 1 from the first call.
    const auto tokens = session->laneScrollToLiveToken();
    session->rescrollFollowedLanes();
    EXPECT_EQ(session->laneScrollToLiveToken(), tokens);
    session->startFollowing(l.b.id);
    EXPECT_EQ(session->followLiveLaneIDs(), QSet<QUuid>{l.b.id});
}

TEST(SessionFollow, TheFollowTargetIsTheLastEntryPassingTheSearchText)
{
    SessionHarness h;
    LaneModel lane = allLane();
    auto session = h.make(liveDocument({lane}));
    session->startStreaming();
    h.feed(*session,
        {entry("1", "com.example", "alpha"), entry("2", "com.example", "beta"),
            entry("3", "com.example", "alpha again")});

    EXPECT_EQ(session->lastVisibleEventID(lane.id), QStringLiteral("3"));
    EXPECT_EQ(session->lastVisibleEventID(QUuid::createUuid()), std::nullopt);
}

struct LastVisibleCase {
    const char *name;
    const char *search;
    std::optional<QString> expected;
};

void PrintTo(const LastVisibleCase &value, std::ostream *out)
{
    *out << value.name;
}

class LastVisibleEntry : public ::testing::TestWithParam<LastVisibleCase> { };

TEST_P(LastVisibleEntry, IsTheNewestEntryTheLaneShows)
{
    SessionHarness h;
    const LaneModel lane = allLane();
    // Its predicate lets none of the com.example entries through, so this lane has no newest
    // entry, whatever the other lane searches for.
    const LaneModel empty = subsystemLane(QStringLiteral("none"), 1);
    auto session = h.make(liveDocument({lane, empty}));
    session->startStreaming();
    h.feed(*session,
        {entry("1", "com.example", "alpha"), entry("2", "com.example", "beta"),
            entry("3", "com.example", "alpha again"), entry("4", "com.example", "gamma")});
    // Set after the entries have arrived, so the search has to be applied to what the lane already
    // holds.
    session->setLocalSearchText(lane.id, QString::fromUtf8(GetParam().search));

    EXPECT_EQ(session->lastVisibleEventID(lane.id), GetParam().expected);
    EXPECT_EQ(session->lastVisibleEventID(empty.id), std::nullopt);
}

// Searching for alpha hides 2 and 4, which leaves 3 as the newest shown. A search of two spaces
// counts as none and keeps 4; BETA finds beta.
INSTANTIATE_TEST_SUITE_P(Table, LastVisibleEntry,
    ::testing::Values(LastVisibleCase{"noSearch", "", QStringLiteral("4")},
        LastVisibleCase{"blankSearch", "  ", QStringLiteral("4")},
        LastVisibleCase{"searchHidesTheNewest", "alpha", QStringLiteral("3")},
        LastVisibleCase{"searchIgnoresCase", "BETA", QStringLiteral("2")},
        LastVisibleCase{"searchHidesAll", "missing", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionSelection, TheFocusedListNotifiesOnlyWhenItMovesAndIsNoEdit)
{
    SessionHarness h;
    ThreeLanes l;
    auto session = h.make(liveDocument({l.a, l.b}));
    QSignalSpy focus(session.get(), &WindowViewModel::focusedLogListLaneIDChanged);

    session->setFocusedLogListLaneID(std::nullopt);
    EXPECT_EQ(focus.count(), 0);
    session->setFocusedLogListLaneID(l.a.id);
    session->setFocusedLogListLaneID(l.a.id);
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(session->focusedLogListLaneID(), l.a.id);
    session->setFocusedLogListLaneID(l.b.id);
    EXPECT_EQ(session->focusedLogListLaneID(), l.b.id);
    session->setFocusedLogListLaneID(std::nullopt);
    // Three moves: to a, to b and to none. Neither the repeated call for a nor the first call,
    // which set the value already there, was counted.
    EXPECT_EQ(focus.count(), 3);
    EXPECT_FALSE(session->focusedLogListLaneID());
    // Focus belongs to the running window, not to its document.
    EXPECT_FALSE(session->hasUserEdits());
    EXPECT_FALSE(session->isSavePending());
}

TEST(SessionSelection, OneSelectionPerWindowMovesBetweenLanes)
{
    SessionHarness h;
    ThreeLanes l;
    auto session = h.make(liveDocument({l.a, l.b}));
    // Both bindings work on the window's single selection: get returns it when it lies in the
    // binding's lane and an empty set otherwise, so selecting through one empties the other.
    auto bindingA = session->selectionBinding(l.a.id);
    auto bindingB = session->selectionBinding(l.b.id);

    bindingA.set({QStringLiteral("x")});
    EXPECT_EQ(bindingA.get(), QSet<QString>{QStringLiteral("x")});
    EXPECT_TRUE(session->isSelectionInLane(l.a.id));

    bindingB.set({QStringLiteral("y"), QStringLiteral("z")});
    // A list may hand over several ids but one is kept. QSet has no fixed order, so the test
    // accepts y or z.
    EXPECT_EQ(bindingB.get().size(), 1);
    EXPECT_TRUE(bindingB.get().contains(QStringLiteral("y"))
        || bindingB.get().contains(QStringLiteral("z")));
    EXPECT_TRUE(bindingA.get().isEmpty());

    // Clearing a list that holds no selection leaves the other lane's one alone.
    bindingA.set({});
    EXPECT_TRUE(session->isSelectionInLane(l.b.id));
    bindingB.set({});
    EXPECT_FALSE(session->selectedLog().has_value());
    EXPECT_FALSE(session->hasUserEdits());
}

TEST(SessionSelection, DetailAndCopyFindOnlyEntriesTheSelectedLaneShows)
{
    SessionHarness h;
    LaneModel a = subsystemLane(QStringLiteral("a"), 0);
    LaneModel b = subsystemLane(QStringLiteral("b"), 1);
    auto session = h.make(liveDocument({a, b}));
    session->startStreaming();
    h.feed(*session, {entry("1", "a", "first"), entry("2", "b", "second")});

    session->setSelectedEventIDs({QStringLiteral("1")}, a.id);
    const auto detail = session->selectedDetail(a.id);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->event->id, QStringLiteral("1"));
    EXPECT_EQ(detail->lane.id, a.id);
    EXPECT_EQ(detail->count, 1);
    // Gives nothing because the selection lies in a, even though b does hold entry 2. The next
    // line asks the right lane for an entry that it lacks.
    EXPECT_FALSE(session->selectedDetail(b.id, QStringLiteral("2")));
    EXPECT_FALSE(session->selectedDetail(a.id, QStringLiteral("2")));

    session->copySelectedLog();
    ASSERT_TRUE(h.clipboard.text);
    EXPECT_EQ(h.clipboard.clearCount, 1);
    // Five tabs make one row of six fields, with the message last and no line break after it.
    EXPECT_EQ(h.clipboard.text->count(u'\t'), 5);
    EXPECT_FALSE(h.clipboard.text->endsWith(u'\n'));
    EXPECT_TRUE(h.clipboard.text->endsWith(QStringLiteral("\tfirst")));

    // An entry the lane does not hold leaves the pasteboard as it was.
    session->setSelectedEventIDs({QStringLiteral("2")}, a.id);
    // The lookup has to come before the clipboard is cleared; clearing first would raise
    // clearCount to 2 and lose the row copied earlier.
    session->copySelectedLog();
    EXPECT_EQ(h.clipboard.clearCount, 1);
    EXPECT_EQ(h.clipboard.writes.size(), 1);
}

TEST(SessionSelection, ABindingThatOutlivesItsSessionReadsAndWritesNothing)
{
    SessionHarness h;
    const LaneModel lane = allLane();
    auto session = h.make(liveDocument({lane}));
    WindowViewModel::SelectionBinding binding = session->selectionBinding(lane.id);
    binding.set({QStringLiteral("x")});
    ASSERT_EQ(session->selectedLog(), (WindowLogSelection{lane.id, QStringLiteral("x")}));

    // Destroys the session while the binding lives on. The binding must notice that: get then
    // returns an empty set, and both calls to set return without touching a session.
    session.reset();
    EXPECT_TRUE(binding.get().isEmpty());
    binding.set({QStringLiteral("y")});
    binding.set({});
}

struct DetailCase {
    const char *name;
    int askedLane; // index into the window's lanes; -1 for a lane it does not have
    std::optional<QString> eventID;
    const char *search; // of the selected lane
    std::optional<QString> expected;
};

void PrintTo(const DetailCase &value, std::ostream *out)
{
    *out << value.name;
}

class SelectedDetail : public ::testing::TestWithParam<DetailCase> { };

TEST_P(SelectedDetail, ShowsAnEntryOnlyFromTheSelectedLanesShownEntries)
{
    const DetailCase c = GetParam();
    SessionHarness h;
    ThreeLanes l;
    auto session = h.make(liveDocument({l.a, l.b}));
    session->startStreaming();
    h.feed(
        *session, {entry("1", "a", "first"), entry("2", "b", "second"), entry("3", "a", "third")});
    // The selection is the same in all cases: entry 1 in lane a. The search text follows, so it
    // can hide an entry that is already selected.
    session->setSelectedEventIDs({QStringLiteral("1")}, l.a.id);
    session->setLocalSearchText(l.a.id, QString::fromUtf8(c.search));

    const QUuid asked
        = c.askedLane < 0 ? QUuid::createUuid() : session->document().lanes[c.askedLane].id;
    const auto detail = session->selectedDetail(asked, c.eventID);
    // Stops the test when one side is empty and the other is not; after it, a present detail
    // guarantees that expected can be dereferenced.
    ASSERT_EQ(detail.has_value(), c.expected.has_value());
    if (detail) {
        EXPECT_EQ(detail->event->id, *c.expected);
        EXPECT_EQ(detail->lane, session->document().lanes[c.askedLane]);
        EXPECT_EQ(detail->count, 1);
    }
}

// hiddenBySearch keeps 1 selected but searches for third, so first is not shown and there is no
// detail. shownBySearch asks for 3 while 1 stays selected; THIRD matches third without regard to
// case.
INSTANTIATE_TEST_SUITE_P(Table, SelectedDetail,
    ::testing::Values(DetailCase{"theSelection", 0, std::nullopt, "", QStringLiteral("1")},
        DetailCase{"anotherEntryOfTheLane", 0, QStringLiteral("3"), "", QStringLiteral("3")},
        DetailCase{"anEntryOfAnotherLane", 0, QStringLiteral("2"), "", std::nullopt},
        DetailCase{"aLaneWithoutTheSelection", 1, QStringLiteral("2"), "", std::nullopt},
        DetailCase{"hiddenBySearch", 0, std::nullopt, "third", std::nullopt},
        DetailCase{"shownBySearch", 0, QStringLiteral("3"), "THIRD", QStringLiteral("3")},
        DetailCase{"anUnknownLane", -1, QStringLiteral("1"), "", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct WidthCase {
    const char *name;
    double given;
    double stored;
};

void PrintTo(const WidthCase &value, std::ostream *out)
{
    *out << value.name;
}

class LaneWidth : public ::testing::TestWithParam<WidthCase> { };

TEST_P(LaneWidth, IsRaisedToTheMinimumAndMarksAnEdit)
{
    SessionHarness h;
    LaneModel lane = allLane();
    auto session = h.make(liveDocument({lane}));
    session->setLaneWidth(lane.id, GetParam().given);
    EXPECT_EQ(session->document().lanes[0].width, GetParam().stored);
    EXPECT_TRUE(session->hasUserEdits());
    // The write is deferred by saveDelay; moving the clock by that much makes it due, so the store
    // can be read next.
    h.clock.advance(WindowViewModel::saveDelay);
    ASSERT_TRUE(h.store.load(session->document().id));
    EXPECT_EQ(h.store.load(session->document().id)->lanes[0].width, GetParam().stored);
}

// A width of 120 is raised to 180. Infinity also becomes 180 instead of passing as wide, and NaN
// needs handling of its own because width < 180 is false for it.
INSTANTIATE_TEST_SUITE_P(Table, LaneWidth,
    ::testing::Values(WidthCase{"narrow", 120, 180}, WidthCase{"wide", 250.5, 250.5},
        WidthCase{"minimum", 180, 180},
        WidthCase{"nan", std::numeric_limits<double>::quiet_NaN(), 180},
        WidthCase{"plusInfinity", std::numeric_limits<double>::infinity(), 180},
        WidthCase{"minusInfinity", -std::numeric_limits<double>::infinity(), 180}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionLayout, VisibilityTogglesAndUnknownLanesChangeNothing)
{
    SessionHarness h;
    LaneModel lane = allLane();
    auto session = h.make(liveDocument({lane}));
    const QUuid unknown = QUuid::createUuid();
    session->toggleLaneVisibility(unknown);
    session->setLaneWidth(unknown, 400);
    session->moveLane(unknown);
    EXPECT_FALSE(session->hasUserEdits());
    EXPECT_FALSE(session->isSavePending());

    session->toggleLaneVisibility(lane.id);
    EXPECT_FALSE(session->document().lanes[0].isVisible);
    EXPECT_TRUE(session->hasUserEdits());
    EXPECT_TRUE(session->isSavePending());
}

struct MoveCase {
    const char *name;
    QList<qint64> orders; // of lanes A, B, C
    int moved; // index of the moved lane
    std::optional<int> target; // index of the lane it goes before
    QList<qint64> expected; // orders stored on A, B, C afterwards
    bool changes;
};

void PrintTo(const MoveCase &value, std::ostream *out)
{
    *out << value.name;
}

class MoveLane : public ::testing::TestWithParam<MoveCase> { };

TEST_P(MoveLane, RenumbersTheSortedLanesWithoutGaps)
{
    const MoveCase c = GetParam();
    SessionHarness h;
    QList<LaneModel> lanes;
    for (int i = 0; i < 3; ++i)
        lanes.append(allLane(QString(QChar(u'A' + i)), int(c.orders[i])));
    auto session = h.make(liveDocument(lanes));

    session->moveLane(
        lanes[c.moved].id, c.target ? std::optional<QUuid>(lanes[*c.target].id) : std::nullopt);

    // Reads the orders in the document's list order, which a move leaves as it was. {1, 0, 2}
    // therefore means that A is shown second and B first.
    QList<qint64> orders;
    for (const LaneModel &lane : session->document().lanes)
        orders.append(lane.order);
    EXPECT_EQ(orders, c.expected);
    EXPECT_EQ(session->hasUserEdits(), c.changes);
    EXPECT_EQ(session->isSavePending(), c.changes);
    EXPECT_EQ(session->document().lanes[0].id, lanes[0].id);
}

// In gapsRenumbered C moves before A: C, A, B get 0, 1, 2, stored as {1, 2, 0}. In sortedByOrder
// the orders 9, 5, 0 mean C, B, A; A before C gives A, C, B, stored as {0, 2, 1}. A move that ends
// in the same numbers is no edit.
INSTANTIATE_TEST_SUITE_P(Table, MoveLane,
    ::testing::Values(MoveCase{"firstBeforeLast", {0, 1, 2}, 0, 2, {1, 0, 2}, true},
        MoveCase{"firstToEnd", {0, 1, 2}, 0, std::nullopt, {2, 0, 1}, true},
        MoveCase{"firstBeforeSecond", {0, 1, 2}, 0, 1, {0, 1, 2}, false},
        MoveCase{"lastToEnd", {0, 1, 2}, 2, std::nullopt, {0, 1, 2}, false},
        MoveCase{"ontoItself", {0, 1, 2}, 1, 1, {0, 1, 2}, false},
        MoveCase{"gapsRenumbered", {0, 5, 9}, 2, 0, {1, 2, 0}, true},
        MoveCase{"sortedByOrder", {9, 5, 0}, 0, 2, {0, 2, 1}, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
