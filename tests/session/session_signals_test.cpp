// What the views bind to: each signal fires on a real change, names the right lane, and a lane's
// row deltas rebuild its rows.

#include "support/ArchiveWindow.h"

#include <gtest/gtest.h>

namespace {

using LaneChange = WindowViewModel::LaneChange;
using Kind = LaneArchiveLoadKind;

// Two lanes, "a" and "b"; a case acts on the window and names the lanes the signal must name.
struct LaneSignalCase {
    // Also becomes the last part of the test's name, where GoogleTest accepts only letters, digits
    // and underscores.
    const char *name;
    // Selects the archive window in place of the live one.
    bool archive = false;
    // The width, search, title and pause cases leave this at its default.
    LaneChange change = LaneChange::Fields;
    // Brings the window to where the act changes something.
    std::function<void(WindowViewModel &, const LaneModel &a, const LaneModel &b)> prepare = {};
    std::function<void(WindowViewModel &, const LaneModel &a, const LaneModel &b)> act = {};
    // By default a case acts on "b" alone, so a signal for "a" is a failure; the cases that act on
    // the whole window set this to true.
    bool namesA = false;
    bool namesB = true;
};

// GoogleTest finds this overload by the argument's type and prints the name; without it a failing
// case would be shown as raw bytes.
void PrintTo(const LaneSignalCase &value, std::ostream *out)
{
    *out << value.name;
}

class LaneSignals : public ::testing::TestWithParam<LaneSignalCase> { };

// Runs the act twice on one window. The first run must send the expected change once for each
// named lane, and the second must send none, because by then the state is already there. Only the
// flag under test is counted, so an act may raise other flags as well.
TEST_P(LaneSignals, FireForTheChangedLaneOnlyAndNotWhenDoneAgain)
{
    const LaneSignalCase &c = GetParam();
    // Built for every case but used only by the archive ones; the others switch the pointer to a
    // live window with the same two lanes.
    ArchiveWindow archive({allLane(QStringLiteral("a")), allLane(QStringLiteral("b"), 1)});
    SessionHarness h;
    std::unique_ptr<WindowViewModel> live;
    WindowViewModel *session = archive.session.get();
    if (!c.archive) {
        live
            = h.make(liveDocument({allLane(QStringLiteral("a")), allLane(QStringLiteral("b"), 1)}));
        session = live.get();
    }
    // Copies, so that the second run receives the lanes as they were before the first one changed
    // the document.
    const LaneModel a = session->document().lanes[0];
    const LaneModel b = session->document().lanes[1];
    if (c.prepare)
        c.prepare(*session, a, b);

    // Attached after the preparation, whose own signals must not be counted.
    QSignalSpy spy(session, &WindowViewModel::laneChanged);
    c.act(*session, a, b);
    EXPECT_EQ(laneChanges(spy, c.change, a.id), c.namesA ? 1 : 0);
    EXPECT_EQ(laneChanges(spy, c.change, b.id), c.namesB ? 1 : 0);
    // Counts the change for whatever lane it names, so a signal with an ID other than these two is
    // caught as well.
    EXPECT_EQ(laneChanges(spy, c.change), (c.namesA ? 1 : 0) + (c.namesB ? 1 : 0));

    spy.clear();
    c.act(*session, a, b);
    EXPECT_EQ(laneChanges(spy, c.change), 0);
}

// Serves as the act of one case and as the preparation of the next, which needs a lane that is no
// longer followed.
void stopFollowingB(WindowViewModel &s, const LaneModel &, const LaneModel &b)
{
    s.stopFollowing(b.id);
}

// Edits a copy of the lane it is given. The second run therefore commits the same title again,
// which changes nothing.
LaneModel retitled(const LaneModel &lane)
{
    LaneModel edited = lane;
    edited.title = QStringLiteral("renamed");
    return edited;
}

// Each act has to lead to the same state when it is repeated, since the test runs it twice and
// expects silence the second time.
INSTANTIATE_TEST_SUITE_P(Table, LaneSignals,
    ::testing::Values(
        LaneSignalCase{
            .name = "StopFollowing", .change = LaneChange::Follow, .act = stopFollowingB},
        LaneSignalCase{.name = "StartFollowing",
            .change = LaneChange::Follow,
            .prepare = stopFollowingB,
            .act = [](WindowViewModel &s, const LaneModel &,
                       const LaneModel &b) { s.startFollowing(b.id); }},
        LaneSignalCase{.name = "Width",
            .act = [](WindowViewModel &s, const LaneModel &,
                       const LaneModel &b) { s.setLaneWidth(b.id, 420); }},
        LaneSignalCase{.name = "SearchText",
            .act
            = [](WindowViewModel &s, const LaneModel &,
                  const LaneModel &b) { s.setLocalSearchText(b.id, QStringLiteral("needle")); }},
        LaneSignalCase{.name = "CommittedTitle",
            .act =
                [](WindowViewModel &s, const LaneModel &, const LaneModel &b) {
                    ASSERT_EQ(s.commitEdit(retitled(b), false), std::nullopt);
                }},
        LaneSignalCase{.name = "PauseAll",
            .act
            = [](WindowViewModel &s, const LaneModel &, const LaneModel &) { s.pauseAll(false); },
            .namesA = true},
        LaneSignalCase{.name = "PredicateError",
            .change = LaneChange::PredicateError,
            .act =
                [](WindowViewModel &s, const LaneModel &, const LaneModel &b) {
                    WindowState document = s.document();
                    // The comparison has no right-hand side, so it does not parse. Index 1 is lane
                    // "b", and the raw text is set to match so that the two copies of the
                    // predicate agree.
                    document.lanes[1].predicate = QStringLiteral("subsystem ==");
                    document.lanes[1].fieldConfig.rawPredicate = document.lanes[1].predicate;
                    s.replaceDocument(document);
                    // Comes after the replacement, so the reset works with the broken predicate
                    // and leaves its error on "b" alone.
                    s.resetSession();
                    (void)b;
                }},
        LaneSignalCase{.name = "ArchiveLoading",
            .archive = true,
            .change = LaneChange::Loading,
            .act =
                [](WindowViewModel &s, const LaneModel &, const LaneModel &b) {
                    // The lane is still loading when the act runs again, so its loading state does
                    // not move a second time.
                    s.loadArchivePage(b.id, LogArchiveAnchor::end(), Kind::Rescan, 100, 100);
                }},
        LaneSignalCase{.name = "ArchiveEdges",
            .archive = true,
            .change = LaneChange::Edges,
            .act =
                [](WindowViewModel &s, const LaneModel &, const LaneModel &b) {
                    // The first merge establishes which ends of the archive the lane has reached,
                    // and the same page again leaves them as they were.
                    s.mergeArchivePage(
                        b.id, range(0, 10), LogArchiveAnchor::end(), Kind::Rescan, 100, 100);
                }},
        LaneSignalCase{.name = "ArchiveEntries",
            .archive = true,
            .change = LaneChange::Entries,
            .act =
                [](WindowViewModel &s, const LaneModel &, const LaneModel &b) {
                    // On the first run this merge brings the ten entries and gives the one signal
                    // expected. On the second run the rescan returns what the lane already holds,
                    // so neither merge reports anything.
                    s.mergeArchivePage(
                        b.id, range(0, 10), LogArchiveAnchor::end(), Kind::Rescan, 100, 100);
                    // The same entries again hold nothing new at the newer edge.
                    s.mergeArchivePage(
                        b.id, range(0, 10), LogArchiveAnchor::after({}), Kind::NewerEdge, 100, 100);
                }},
        LaneSignalCase{.name = "ArchiveCleared",
            .archive = true,
            .change = LaneChange::Cleared,
            .act
            = [](WindowViewModel &s, const LaneModel &, const LaneModel &) { s.clearBuffers(); },
            .namesA = true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionSignals, IngestionNamesEachLaneThatTookEntriesOnce)
{
    SessionHarness h;
    const LaneModel a = subsystemLane(QStringLiteral("a"));
    const LaneModel b = subsystemLane(QStringLiteral("b"), 1);
    auto session = h.make(liveDocument({a, b}));
    // Leaves "a" as the only followed lane, so the two feeds show the change flags with and
    // without scrolling.
    session->stopFollowing(b.id);
    QSignalSpy lanes(session.get(), &WindowViewModel::laneChanged);
    QSignalSpy rows(session.get(), &WindowViewModel::laneRowsChanged);

    h.feed(*session,
        {entry(QStringLiteral("1"), QStringLiteral("b")),
            entry(QStringLiteral("2"), QStringLiteral("b"))});
    // Two entries in one batch give one signal, and "a" is not named because neither entry matched
    // it.
    ASSERT_EQ(lanes.count(), 1);
    EXPECT_EQ(lanes.at(0).at(0).value<QUuid>(), b.id);
    // Not followed, so not scrolled.
    EXPECT_EQ(lanes.at(0).at(1).value<WindowViewModel::LaneChanges>(),
        WindowViewModel::LaneChanges(LaneChange::Entries));
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.at(0).at(0).value<QUuid>(), b.id);

    h.feed(*session, {entry(QStringLiteral("3"), QStringLiteral("a"))});
    // The count is cumulative, so this feed added exactly one signal, for "a".
    ASSERT_EQ(lanes.count(), 2);
    EXPECT_EQ(lanes.at(1).at(0).value<QUuid>(), a.id);
    EXPECT_EQ(lanes.at(1).at(1).value<WindowViewModel::LaneChanges>(),
        LaneChange::Entries | LaneChange::ScrollToLive);
}

// Repeats each step so that the second call finds the value already in place. Two signals in total
// then mean one for each direction of the flag.
TEST(SessionSignals, WindowWideFlagsNotifyOnlyWhenTheirValueMoves)
{
    SessionHarness h;
    const LaneModel a = allLane();
    auto session = h.make(liveDocument({a, allLane(QStringLiteral("b"), 1)}));
    QSignalSpy events(session.get(), &WindowViewModel::hasAnyEventsChanged);
    QSignalSpy editing(session.get(), &WindowViewModel::editingLaneIDsChanged);
    QSignalSpy document(session.get(), &WindowViewModel::documentChanged);

    h.feed(*session, {entry(QStringLiteral("1"))});
    h.feed(*session, {entry(QStringLiteral("2"))});
    EXPECT_EQ(events.count(), 1);
    EXPECT_TRUE(session->hasAnyEvents());
    session->clearBuffers();
    // The buffers are already empty here, so the flag stays false and sends nothing.
    session->clearBuffers();
    EXPECT_EQ(events.count(), 2);
    EXPECT_FALSE(session->hasAnyEvents());

    session->beginEditing(a.id);
    session->beginEditing(a.id);
    EXPECT_EQ(editing.count(), 1);
    session->cancelEditing(a.id);
    session->cancelEditing(a.id);
    EXPECT_EQ(editing.count(), 2);

    // Nothing above, nor a width or order the lanes already have, touched the document.
    session->setLaneWidth(a.id, a.width);
    // "a" already stands right before "b", so the move leaves the order as it is.
    session->moveLane(a.id, session->document().lanes[1].id);
    EXPECT_EQ(document.count(), 0);
}

// First gives lane "b" an entry in each kind of state that the window keeps by lane ID, then
// removes the lane and looks for leftovers.
TEST(SessionSignals, RemovingALaneForgetsEverythingItHad)
{
    ArchiveWindow w({allLane(QStringLiteral("a")), allLane(QStringLiteral("b"), 1)});
    const QUuid gone = w.lane(1).id;
    // A page around the middle entry fills the buffer without tying the lane to the newest end.
    w.session->mergeArchivePage(gone, range(0, 10), LogArchiveAnchor::around(stamped(5)->timestamp),
        LaneArchiveLoadKind::Rescan, 100, 100);
    // The position is recorded as not at the tail, which gives the lane a scroll pin to forget.
    w.session->recordArchiveScrollPosition(gone, stamped(5)->id, false);
    w.session->beginEditing(gone);
    // In an archive window a new search reads the lane again after a delay, which leaves a job on
    // the clock that the removal must cancel.
    w.session->setLocalSearchText(gone, QStringLiteral("message"));
    w.session->loadArchivePage(
        gone, LogArchiveAnchor::end(), LaneArchiveLoadKind::Rescan, 100, 100);
    // Checks that the state is really there before the removal, since its absence afterwards would
    // otherwise mean little.
    ASSERT_TRUE(w.session->laneArchiveLoading().contains(gone));
    ASSERT_TRUE(w.session->laneScrollPins().contains(gone));

    w.session->removeLane(gone);
    EXPECT_FALSE(w.session->laneBuffers().contains(gone));
    EXPECT_FALSE(w.session->followLiveLaneIDs().contains(gone));
    EXPECT_FALSE(w.session->laneScrollPins().contains(gone));
    EXPECT_FALSE(w.session->laneArchiveLoading().contains(gone));
    EXPECT_FALSE(w.session->laneReachedArchiveStart().contains(gone));
    EXPECT_FALSE(w.session->laneVisibleEventID().contains(gone));
    EXPECT_FALSE(w.session->lanePinnedToTail().contains(gone));
    EXPECT_FALSE(w.session->editingLaneIDs().contains(gone));

    // The search that was still waiting to reload the lane never runs.
    const int reads = int(w.reader->reads.size());
    // Long enough for the delayed reload to fire if it had survived; the number of reads must not
    // grow.
    w.h.clock.advance(1s);
    EXPECT_EQ(int(w.reader->reads.size()), reads);
}

// Applies a delta to the rows a view held: drop at both ends, then add the new ones from `now`.
QStringList applied(
    QStringList held, const WindowViewModel::RowsDelta &delta, const QStringList &now)
{
    // A reset carries no counts to work with, so the view takes the new rows whole.
    if (delta.reset)
        return now;
    // The removal counts refer to the rows held before, so both ends are cut before anything is
    // added.
    held.remove(0, delta.removedFromFront);
    held.resize(held.size() - delta.removedFromBack);
    // The delta holds only counts, so the new rows are read from the two ends of now. With ten
    // rows held, three removed from the front and five appended, rows 3 to 9 are kept and 10 to 14
    // follow, twelve in all.
    return now.mid(0, delta.prepended) + held + now.mid(now.size() - delta.appended);
}

struct PageDeltaCase {
    const char *name;
    // Both pairs include the first number and exclude the second, so {0, 10} is the ten entries 0
    // to 9.
    std::pair<int, int> held;
    std::pair<int, int> page;
    Kind kind;
    // The most rows the lane may keep after the second merge.
    qint64 limit;
    WindowViewModel::RowsDelta expected;
};

void PrintTo(const PageDeltaCase &value, std::ostream *out)
{
    *out << value.name;
}

class PageDeltas : public ::testing::TestWithParam<PageDeltaCase> { };

// Merges a first page, notes the rows, merges a second one and compares the delta with the table.
// The delta is then also applied to the old rows, so an expected value that is itself wrong cannot
// pass unnoticed.
TEST_P(PageDeltas, ApplyingThemToTheRowsShownGivesTheNewRows)
{
    const PageDeltaCase &c = GetParam();
    ArchiveWindow w;
    const LaneModel lane = w.lane();
    // The limit of 1000 is far above the size of these pages, so the first merge drops nothing.
    w.session->mergeArchivePage(lane.id, range(c.held.first, c.held.second),
        LogArchiveAnchor::end(), Kind::Rescan, 1000, 1000);
    // This read matters beyond the comparison: a lane whose rows have never been read answers the
    // next page with a reset and not with counts.
    const QStringList shown = rowIDs(w.session->visibleRows(lane));
    QSignalSpy rows(w.session.get(), &WindowViewModel::laneRowsChanged);

    // A rescan takes the "before" anchor too; only the newer edge needs the other one.
    const auto anchor
        = c.kind == Kind::NewerEdge ? LogArchiveAnchor::after({}) : LogArchiveAnchor::before({});
    w.session->mergeArchivePage(
        lane.id, range(c.page.first, c.page.second), anchor, c.kind, c.limit, 1000);
    const QStringList now = rowIDs(w.session->visibleRows(lane));
    // The lane has no search, so its rows must be the same as its buffer.
    EXPECT_EQ(now, idsOf(w.session->laneBuffers().value(lane.id)));
    // A page that changes nothing says nothing.
    if (c.expected == WindowViewModel::RowsDelta{}) {
        // An empty delta is expected to be left unsent, so there is no signal to inspect and the
        // test ends here.
        EXPECT_EQ(rows.count(), 0);
        EXPECT_EQ(now, shown);
        return;
    }
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.at(0).at(0).value<QUuid>(), lane.id);
    const auto delta = rows.at(0).at(1).value<WindowViewModel::RowsDelta>();
    EXPECT_EQ(delta, c.expected);
    EXPECT_EQ(applied(shown, delta, now), now);
}

// A newer page pushes rows out at the front, and an older page pushes them out at the back. At the
// cap, 10 held and 5 new make 15 against a limit of 12, so 3 go. Beyond the cap, 4 held and 16 new
// meet a limit of 5: all 4 held rows go and only the 5 rows nearest the loaded edge are reported,
// not the 11 that never stay. In the overlapping page, rows 8 and 9 are already held, so only 10
// to 13 count.
INSTANTIATE_TEST_SUITE_P(Table, PageDeltas,
    ::testing::Values(
        PageDeltaCase{"NewerPage", {0, 10}, {10, 15}, Kind::NewerEdge, 100, {.appended = 5}},
        PageDeltaCase{
            "NewerPageOverlapping", {0, 10}, {8, 14}, Kind::NewerEdge, 100, {.appended = 4}},
        PageDeltaCase{"NewerPageAtTheCap", {0, 10}, {10, 15}, Kind::NewerEdge, 12,
            {.removedFromFront = 3, .appended = 5}},
        PageDeltaCase{"NewerPageBeyondTheCap", {0, 4}, {4, 20}, Kind::NewerEdge, 5,
            {.removedFromFront = 4, .appended = 5}},
        PageDeltaCase{"OlderPage", {10, 20}, {5, 10}, Kind::OlderEdge, 100, {.prepended = 5}},
        PageDeltaCase{"OlderPageAtTheCap", {10, 20}, {5, 10}, Kind::OlderEdge, 12,
            {.prepended = 5, .removedFromBack = 3}},
        PageDeltaCase{"OlderPageBeyondTheCap", {16, 20}, {0, 16}, Kind::OlderEdge, 5,
            {.prepended = 5, .removedFromBack = 4}},
        PageDeltaCase{"NothingNew", {0, 10}, {5, 10}, Kind::NewerEdge, 100, {}},
        PageDeltaCase{
            "Rescan", {0, 10}, {30, 40}, Kind::Rescan, 100, WindowViewModel::RowsDelta::whole()}),
    [](const auto &info) { return std::string(info.param.name); });

// Differs from the table's newer page only in that visibleRows() is not called between the two
// merges. No view holds rows that counts could be applied to, so the delta asks for a full reload.
TEST(SessionSignals, APageForALaneWhoseRowsWereNeverReadResetsThem)
{
    ArchiveWindow w;
    const QUuid id = w.lane().id;
    w.session->mergeArchivePage(id, range(0, 10), LogArchiveAnchor::end(), Kind::Rescan, 100, 100);
    QSignalSpy rows(w.session.get(), &WindowViewModel::laneRowsChanged);
    w.session->mergeArchivePage(
        id, range(10, 15), LogArchiveAnchor::after({}), Kind::NewerEdge, 100, 100);
    ASSERT_EQ(rows.count(), 1);
    EXPECT_TRUE(rows.at(0).at(1).value<WindowViewModel::RowsDelta>().reset);
}

} // namespace
