/*
 * Checks which lane columns of the grid are live, how often they are updated or built, and where
 * their lists stand after scrolling. Most tests change the session or the scroll offset through
 * LaneGridFixture, call refresh when the session changed, and then read hosts, handles and
 * counters from the document view. The arithmetic rests on columns 300 wide in a visible width of
 * 600, with a margin of 48 on either side in which columns are already live. The restore tests
 * need no grid, and the binding test builds its own session and grid so that updates arrive
 * through the event loop.
 */
#include "views/grid/HorizontalLaneGridScrollView.h"

#include "support/LaneGridFixture.h"
#include "views/grid/LaneCanvasAffordance.h"
#include "views/grid/LaneGridSessionBinding.h"
#include "views/grid/LaneResizeHandle.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Flags are in the order of the session document's lanes, so a position in the expected vector is
// a lane index.
std::vector<bool> liveColumns(const LaneGridFixture &f)
{
    std::vector<bool> live;
    for (qsizetype i = 0; i < f.session->document().lanes.size(); ++i)
        live.push_back(f.isLive(int(i)));
    return live;
}

TEST(HorizontalLaneGrid, ColumnsStandSideBySideWithTheirHandlesOverTheEdges)
{
    LaneGridFixture f(4);
    LaneGridDocumentView *document = f.grid->documentView();
    EXPECT_EQ(document->hostCount(), 4);
    EXPECT_EQ(document->size(), QSize(1200, 400));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(document->hostFor(f.laneID(i))->geometry(), QRect(300 * i, 0, 300, 400));
        // The handle reaches 4 to either side of its column's right edge; for the first column
        // that is 296 to 304. Its parent has to be the document, because a child of the column
        // would lose the half beyond the edge.
        LaneResizeHandle *handle = document->handleFor(f.laneID(i));
        EXPECT_EQ(handle->parentWidget(), document) << "not clipped by its column";
        EXPECT_EQ(handle->geometry(), QRect(300 * (i + 1) - 4, 0, 8, 400));
    }
    // Within 48 of the 600 visible: the third column starts at 600.
    EXPECT_EQ(liveColumns(f), (std::vector<bool>{true, true, true, false}));
    // The fourth column starts at 900, beyond 600 + 48, so its host exists but holds a
    // placeholder.
    EXPECT_NE(document->hostFor(f.laneID(3))->placeholder(), nullptr);
}

TEST(HorizontalLaneGrid, AnUnchangedColumnIsNotRenderedAgain)
{
    LaneGridFixture f(4);
    LaneGridDocumentView *document = f.grid->documentView();
    // Taken as a baseline: the first pass updates each host once, including the one that is not
    // live.
    const int updates = document->hostUpdateCount();
    EXPECT_EQ(updates, 4);

    f.grid->syncDocument();
    f.refresh();
    EXPECT_EQ(document->hostUpdateCount(), updates) << "same token";

    // The whole document is replaced although one title differs, which shows that columns are
    // compared one by one and not as a set.
    LaneModel renamed = f.session->document().lanes.at(2);
    renamed.title = QStringLiteral("Renamed");
    WindowState state = f.session->document();
    state.lanes[2] = renamed;
    f.session->replaceDocument(state);
    f.refresh();
    EXPECT_EQ(document->hostUpdateCount(), updates + 1) << "only the renamed column";

    // At 10 the live window ends at 658, still between the starts of the third column (600) and
    // the fourth (900). The build count of 3 also shows that the rename updated a live column
    // without building it anew.
    f.grid->setScrollOffsetX(10);
    EXPECT_EQ(document->hostUpdateCount(), updates + 1) << "nothing crossed the window's edge";
    EXPECT_EQ(document->liveColumnBuildCount(), 3);
}

TEST(HorizontalLaneGrid, HostsLiveByLaneIDAcrossReorderingAndGoWithTheirLane)
{
    LaneGridFixture f(4);
    LaneGridDocumentView *document = f.grid->documentView();
    const QUuid first = f.laneID(0);
    const QUuid last = f.laneID(3);
    LaneGridColumnRoot *firstHost = document->hostFor(first);
    LaneGridColumnRoot *lastHost = document->hostFor(last);
    // Kept to compare by address later: the host and the live widget inside it must both survive
    // the move.
    QWidget *firstColumn = firstHost->liveColumn();

    // The last lane lands in front of the first, so the two end up at x 0 and 300.
    f.session->moveLane(last, first);
    f.refresh();
    EXPECT_EQ(document->hostFor(last), lastHost);
    EXPECT_EQ(document->hostFor(first), firstHost);
    EXPECT_EQ(lastHost->geometry().x(), 0);
    EXPECT_EQ(firstHost->geometry().x(), 300);
    EXPECT_EQ(firstHost->liveColumn(), firstColumn) << "moved, not rebuilt";
    EXPECT_TRUE(lastHost->isLive()) << "now at the left edge";

    QPointer<LaneGridColumnRoot> gone = firstHost;
    f.session->toggleLaneVisibility(first);
    f.refresh();
    // The host can no longer be looked up as soon as the refresh is done, while the object itself
    // is only deleted later.
    EXPECT_EQ(document->hostFor(first), nullptr);
    EXPECT_EQ(document->handleFor(first), nullptr);
    EXPECT_EQ(document->hostCount(), 3);
    // No event loop runs here, so deferred deletions have to be delivered by hand before the
    // QPointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());

    f.session->toggleLaneVisibility(first);
    f.refresh();
    ASSERT_NE(document->hostFor(first), nullptr) << "a lane that comes back gets a new host";
    EXPECT_EQ(document->hostCount(), 4);
}

TEST(HorizontalLaneGrid, TheDocumentIsAtLeastAsWideAsTheVisiblePart)
{
    // One lane needs 300, but the document is widened to 600. That leaves a scroll range of 600 -
    // 600 = 0, and the request for 100 ends at 0.
    LaneGridFixture f(1);
    EXPECT_EQ(f.grid->documentView()->width(), 600);
    f.grid->setScrollOffsetX(100);
    EXPECT_EQ(f.grid->scrollOffsetX(), 0) << "lanes narrower than the window do not scroll";
}

TEST(HorizontalLaneGrid, ScrollingMaterialisesAndReportsTheOffsetOnlyWhenItMoves)
{
    LaneGridFixture f(6);
    QSignalSpy offsets(f.grid, &HorizontalLaneGridScrollView::scrollOffsetXChanged);
    // The second column ends at 600 and the fifth starts at 1200, so neither shows a pixel, yet
    // both reach into the margin and are live.
    f.grid->setScrollOffsetX(600);
    // Visible [600, 1200], live window (552, 1248).
    EXPECT_EQ(liveColumns(f), (std::vector<bool>{false, true, true, true, true, false}));
    EXPECT_EQ(f.grid->documentView()->pos(), QPoint(-600, 0));
    ASSERT_EQ(offsets.size(), 1);
    EXPECT_EQ(offsets.at(0).at(0).toDouble(), 600);

    f.grid->syncDocument();
    f.refresh();
    EXPECT_EQ(offsets.size(), 1) << "passes that leave the offset alone report nothing";

    // Six columns make 1800, less 600 visible gives the limit of 1200. The live window then starts
    // at 1152, which the fourth column (900 to 1200) still touches and the third, ending at 900,
    // does not.
    f.grid->setScrollOffsetX(5000);
    EXPECT_EQ(f.grid->scrollOffsetX(), 1200) << "clamped to the last column's right edge";
    EXPECT_EQ(liveColumns(f), (std::vector<bool>{false, false, false, true, true, true}));

    f.session->beginEditing(f.laneID(0));
    f.refresh();
    EXPECT_TRUE(f.isLive(0)) << "an edited lane is live off-screen";
}

TEST(HorizontalLaneGrid, TheDrawerInsetReachesLiveColumnsWithoutRenderingThem)
{
    LaneGridFixture f(4);
    LaneGridDocumentView *document = f.grid->documentView();
    // Both counters must stand still below: an inset goes straight to the live columns, even when
    // it arrives in a token that differs from the last one.
    const int updates = document->hostUpdateCount();
    const int builds = document->liveColumnBuildCount();
    // A drawer resize moves the inset on every mouse move, in the render token and through the
    // setter.
    for (double inset : {120.0, 121.0, 150.0})
        f.refresh(inset);
    EXPECT_EQ(f.insets.value(f.laneID(0)), 150);
    f.grid->setLogBottomInset(180);
    EXPECT_EQ(document->hostUpdateCount(), updates);
    EXPECT_EQ(document->liveColumnBuildCount(), builds);
    EXPECT_EQ(f.insets.value(f.laneID(0)), 180);
    EXPECT_EQ(f.insets.value(f.laneID(2)), 180);

    // The fourth column was outside the window during all the changes above and is built by this
    // scroll.
    f.grid->setScrollOffsetX(600);
    EXPECT_EQ(f.insets.value(f.laneID(3)), 180) << "a column built later starts with it";
}

TEST(HorizontalLaneGrid, AColumnScrolledAwayAndBackKeepsItsPlaceAndAFollowedOneItsTail)
{
    LaneGridFixture f(6);
    // A live window follows its lanes; only the second one still does.
    for (int i = 0; i < 6; ++i) {
        if (i != 1)
            f.session->stopFollowing(f.laneID(i));
    }
    // Lane 0 is left at a place of its own and lane 1 away from its tail, though it still follows.
    // Lane 2 is not moved, so it leaves at the end of its list, 5000.
    f.list(0)->verticalScrollBar()->setValue(1200);
    f.list(1)->verticalScrollBar()->setValue(300);

    f.grid->setScrollOffsetX(1200);
    EXPECT_FALSE(f.isLive(0));
    EXPECT_FALSE(f.isLive(1));
    EXPECT_EQ(f.grid->documentView()->savedScrollOffset(f.laneID(0)), 1200);

    // Rows reach the followed lane while it is away; its list is longer when it comes back.
    f.listRange = 8000;
    // The lists are built again by this scroll, so the longer range has to be set before it. Lane
    // 1 comes back at 8000 and not at 300, because following outweighs the place it was left at.
    f.grid->setScrollOffsetX(0);
    ASSERT_TRUE(f.isLive(0));
    EXPECT_EQ(f.list(0)->verticalScrollBar()->value(), 1200);
    EXPECT_EQ(f.list(1)->verticalScrollBar()->value(), 8000);
    EXPECT_EQ(f.list(2)->verticalScrollBar()->value(), 5000)
        << "it left at its tail of then, and no longer follows: where it was, not the new tail";
}

TEST(LaneGridScrollRestore, FollowedAndTailPinnedLanesComeBackAtTheTail)
{
    using Kind = LaneListScrollRestore::Kind;
    struct Case {
        bool followed, pinned;
        std::optional<int> saved;
        LaneListScrollRestore restore;
    };
    // Followed or pinned decides first and gives the tail, even with 420 saved. Otherwise a saved
    // offset is used, and without one the list starts at the top.
    const Case cases[] = {
        {false, false, std::nullopt, {Kind::top, 0}},
        {false, false, 420, {Kind::offset, 420}},
        {true, false, 420, {Kind::tail, 0}},
        {false, true, std::nullopt, {Kind::tail, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(laneListScrollRestore(c.followed, c.pinned, c.saved), c.restore);
}

TEST(LaneGridScrollRestore, ARestoreWaitsForTheRowsAndYieldsToTheUser)
{
    QWidget column;
    auto *list = new StandInLaneList(0, &column);
    // The list has no range yet, so 900 cannot be reached. It goes as far as each new range
    // allows, 500 at first, and keeps the target until 2000 makes room for it.
    restoreLaneListScroll(list, {LaneListScrollRestore::Kind::offset, 900});
    list->verticalScrollBar()->setRange(0, 500);
    EXPECT_EQ(list->verticalScrollBar()->value(), 500);
    list->verticalScrollBar()->setRange(0, 2000);
    EXPECT_EQ(list->verticalScrollBar()->value(), 900);

    // A tail restore has no fixed target: it moves on to the new maximum each time the range
    // grows, here from 100 to 300.
    auto *tail = new StandInLaneList(100, &column);
    restoreLaneListScroll(tail, {LaneListScrollRestore::Kind::tail, 0});
    EXPECT_EQ(tail->verticalScrollBar()->value(), 100);
    tail->verticalScrollBar()->setRange(0, 300);
    EXPECT_EQ(tail->verticalScrollBar()->value(), 300);
    // A value that is not the maximum ends the restore, so the growth to 600 leaves the list at
    // 120.
    tail->verticalScrollBar()->setValue(120); // the user scrolls up
    tail->verticalScrollBar()->setRange(0, 600);
    EXPECT_EQ(tail->verticalScrollBar()->value(), 120);
}

TEST(LaneGridSessionBinding, TheTokenFollowsTheSessionTheGridsHeightAndTheWindow)
{
    SessionHarness harness;
    LaneModel a = allLane(QStringLiteral("A"), 0);
    LaneModel b = allLane(QStringLiteral("B"), 1);
    auto session = harness.make(liveDocument({a, b}));
    // Declared before the grid, which is its child but lives on the stack: the grid is destroyed
    // first and takes itself out of the window's children, so it is not deleted twice.
    QWidget window;
    HorizontalLaneGridScrollView grid(
        *session,
        [&](const QUuid &id, QWidget *parent) {
            return makeInterimLaneColumn(*session, id, parent);
        },
        &window);
    LaneGridSessionBinding binding(*session, grid);
    grid.resize(1000, 500);
    window.show();

    ASSERT_TRUE(grid.renderToken().has_value());
    EXPECT_EQ(grid.renderToken()->documentWidth, 672);
    EXPECT_EQ(grid.renderToken()->viewportHeight, 500);
    EXPECT_EQ(grid.documentView()->hostFor(a.id)->height(), 500);

    // This 500 is a column width; that it equals the grid's height is chance. Scrolling stays off
    // until the preview is cleared.
    binding.setResizePreview(LaneGridRenderToken::ResizePreview{a.id, 500});
    EXPECT_FALSE(grid.allowsScrolling());
    EXPECT_EQ(grid.renderToken()->columns.at(0).width, 500);
    binding.setResizePreview(std::nullopt);
    EXPECT_TRUE(grid.allowsScrolling());

    // Two changes in a row must not show up at once, so the count is still 2 until events are
    // processed. Lane b stays materialized at index 1 because it is being edited.
    session->beginEditing(b.id);
    session->addLane();
    EXPECT_EQ(grid.documentView()->hostCount(), 2) << "coalesced to the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.documentView()->hostCount(), 3);
    EXPECT_TRUE(grid.renderToken()->columns.at(1).isMaterialized);

    // Unlike session changes, a new height is applied within the resize itself, with no turn of
    // the event loop.
    grid.resize(1000, 300);
    EXPECT_EQ(grid.documentView()->hostFor(a.id)->height(), 300);
}

TEST(LaneGridAddLaneAffordance, BlankUntilThePointerIsOverItAndClickableAnywhere)
{
    LaneGridAddLaneAffordance tile;
    int clicks = 0;
    QObject::connect(&tile, &QAbstractButton::clicked, [&] { ++clicks; });
    tile.resize(328, 500);
    tile.show();
    EXPECT_EQ(tile.labelOpacity(), 0);
    EXPECT_EQ(tile.toolTip(), QStringLiteral("Add lane"));
    EXPECT_EQ(tile.accessibleName(), QStringLiteral("Add lane"));
    // Enter and leave are sent as events, so the result does not depend on where the real pointer
    // is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&tile, &enter);
    EXPECT_EQ(tile.labelOpacity(), 1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&tile, &leave);
    EXPECT_EQ(tile.labelOpacity(), 0);
    // Near the far corner of the 328 by 500 tile, and after the leave event: a click counts away
    // from the label and without a hover.
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(320, 490));
    EXPECT_EQ(clicks, 1);
}

} // namespace
