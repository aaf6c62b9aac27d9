/*
 * Covers how a wheel or trackpad event over a lane list ends up scrolling either that list or the
 * grid around it. ScrollSampleMapper turns Qt's phases and deltas into a ScrollSample,
 * nextScrollAxisLock() uses it to keep or change the axis lock, and routeLaneListWheel() picks the
 * list or the grid from the lock and the grid's state. The first tests feed these functions tables
 * of values; the last two send wheel events to widgets. The shared router keeps its lock between
 * tests, so those two reset it before and after.
 */
#include "views/grid/LaneGridScrollWheelRouter.h"

#include "support/LaneGridFixture.h"

#include <gtest/gtest.h>

namespace {

using Lock = ScrollAxisLock;
using Phase = ScrollPhase;

ScrollSample sample(
    Phase phase, Phase momentum, double dx, double dy, bool shift = false, bool precise = true)
{
    // precise is the last parameter here but the third member of ScrollSample, so the order
    // changes on the way in.
    return {phase, momentum, precise, dx, dy, shift};
}

TEST(LaneGridScrollAxisLock, AGestureLocksAtItsStartUntilItsMomentumEnds)
{
    struct Case {
        const char *what;
        Lock from;
        ScrollSample event;
        Lock to;
    };
    // One axis must exceed the other by more than 5 % to win. With 9 against 10, 9 × 1.05 = 9.45
    // and the larger axis takes the lock; with 10 against 10.4, 10 × 1.05 = 10.5 is not reached,
    // so the lock stays as it was. Rows with a changed phase keep the lock whatever the deltas, so
    // a swipe cannot change target halfway.
    const Case cases[] = {
        {"start, Shift held", Lock::vertical, sample(Phase::began, Phase::none, 0, 9, true),
            Lock::horizontal},
        {"start sideways", Lock::none, sample(Phase::began, Phase::none, 10, 9), Lock::horizontal},
        {"start sideways needs dx over 0.01", Lock::none,
            sample(Phase::began, Phase::none, 0.01, 0), Lock::none},
        {"start upright", Lock::horizontal, sample(Phase::began, Phase::none, 9, 10),
            Lock::vertical},
        {"may-begin decides too", Lock::none, sample(Phase::mayBegin, Phase::none, 0, 4),
            Lock::vertical},
        {"may-begin without movement keeps", Lock::horizontal,
            sample(Phase::mayBegin, Phase::none, 0, 0), Lock::horizontal},
        {"diagonal within 5 % keeps", Lock::vertical, sample(Phase::began, Phase::none, 10, 10),
            Lock::vertical},
        {"diagonal from none stays none", Lock::none, sample(Phase::began, Phase::none, 10, 10.4),
            Lock::none},
        {"momentum start while unlocked decides", Lock::none,
            sample(Phase::none, Phase::began, 12, 1), Lock::horizontal},
        {"momentum start keeps a lock", Lock::vertical, sample(Phase::none, Phase::began, 12, 1),
            Lock::vertical},
        {"drift in the gesture keeps", Lock::horizontal, sample(Phase::changed, Phase::none, 0, 30),
            Lock::horizontal},
        {"drift in the momentum keeps", Lock::vertical, sample(Phase::none, Phase::changed, 30, 0),
            Lock::vertical},
        {"momentum end releases", Lock::horizontal, sample(Phase::none, Phase::ended, 0, 0),
            Lock::none},
        {"gesture end keeps (momentum follows)", Lock::horizontal,
            sample(Phase::ended, Phase::none, 0, 0), Lock::horizontal},
        {"precise deltas without phases keep", Lock::horizontal,
            sample(Phase::none, Phase::none, 0, 5, false, true), Lock::horizontal},
        {"a plain wheel tick releases", Lock::horizontal,
            sample(Phase::none, Phase::none, 0, 120, false, false), Lock::none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nextScrollAxisLock(c.from, c.event), c.to) << c.what;
}

TEST(LaneGridScrollAxisLock, HorizontalIntent)
{
    struct Case {
        double dx, dy;
        bool shift;
        bool horizontal;
    };
    // The same 5 % margin at its edge: 95 × 1.05 = 99.75 is below 100, 96 × 1.05 = 100.8 is not.
    // Movement has to be over 0.01, and with Shift held the vertical delta counts as sideways.
    const Case cases[] = {
        {0, 120, true, true}, // Shift with a vertical wheel
        {0, 0.01, true, false},
        {0, 120, false, false},
        {120, 0, false, true},
        {100, 95, false, true},
        {100, 96, false, false}, // not 5 % wider than high
        {0.01, 0, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isHorizontalScrollIntent(sample(Phase::none, Phase::none, c.dx, c.dy, c.shift)),
            c.horizontal)
            << c.dx << " " << c.dy << " " << c.shift;
    }
}

TEST(LaneGridWheelRouting, GridOrListByGridStateAndLock)
{
    const ScrollSample sideways = sample(Phase::none, Phase::none, 120, 0, false, false);
    const ScrollSample upright = sample(Phase::none, Phase::none, 0, 120, false, false);
    const ScrollSample sidewaysInGesture = sample(Phase::changed, Phase::none, 40, 0);
    struct Case {
        const char *what;
        bool hasGrid, allows;
        Lock lock;
        ScrollSample event;
        WheelRoute route;
        Lock lockAfter;
    };
    // In the first two rows the lock comes back untouched, although the plain tick in the first
    // would otherwise release it. In the others the lock is updated before the route is chosen:
    // the Shift row drops its vertical lock and goes to the grid, and the gesture starting
    // sideways replaces its vertical lock and is routed by the new one.
    const Case cases[] = {
        {"no grid around the list", false, true, Lock::horizontal, sideways, WheelRoute::list,
            Lock::horizontal},
        {"a column is being resized", true, false, Lock::horizontal, sidewaysInGesture,
            WheelRoute::list, Lock::horizontal},
        {"plain tick sideways", true, true, Lock::none, sideways, WheelRoute::grid, Lock::none},
        {"plain tick upright", true, true, Lock::none, upright, WheelRoute::list, Lock::none},
        {"Shift with a wheel", true, true, Lock::vertical,
            sample(Phase::none, Phase::none, 0, 120, true, false), WheelRoute::grid, Lock::none},
        {"locked sideways, drifting upright", true, true, Lock::horizontal,
            sample(Phase::changed, Phase::none, 0, 40), WheelRoute::grid, Lock::horizontal},
        {"locked upright, drifting sideways", true, true, Lock::vertical, sidewaysInGesture,
            WheelRoute::list, Lock::vertical},
        {"a gesture starting sideways", true, true, Lock::vertical,
            sample(Phase::began, Phase::none, 20, 1), WheelRoute::grid, Lock::horizontal},
    };
    for (const Case &c : cases) {
        // The call changes the lock through its argument, so each case works on a copy.
        Lock lock = c.lock;
        EXPECT_EQ(routeLaneListWheel(c.hasGrid, c.allows, lock, c.event), c.route) << c.what;
        EXPECT_EQ(lock, c.lockAfter) << c.what;
    }
}

TEST(LaneGridWheelRouting, QtPhasesMapToGestureAndMomentum)
{
    // One mapper has to see the whole sequence, since Qt has a single momentum phase and the same
    // ScrollEnd for both endings. The mapper remembers the state: the first ScrollMomentum becomes
    // began, the next changed, and ScrollEnd ends the momentum if there was any, otherwise the
    // gesture.
    ScrollSampleMapper mapper;
    const QPoint pixels(6, -2);
    const Qt::ScrollPhase sequence[] = {Qt::ScrollBegin, Qt::ScrollUpdate, Qt::ScrollMomentum,
        Qt::ScrollMomentum, Qt::ScrollEnd, Qt::ScrollBegin, Qt::ScrollEnd};
    const std::pair<Phase, Phase> expected[] = {{Phase::began, Phase::none},
        {Phase::changed, Phase::none}, {Phase::none, Phase::began}, {Phase::none, Phase::changed},
        {Phase::none, Phase::ended}, {Phase::began, Phase::none}, {Phase::ended, Phase::none}};
    for (size_t i = 0; i < std::size(sequence); ++i) {
        const ScrollSample s = mapper.map(sequence[i], pixels, {}, Qt::NoModifier);
        EXPECT_EQ(std::pair(s.phase, s.momentumPhase), expected[i]) << i;
        EXPECT_TRUE(s.hasPreciseDeltas);
        // The sample holds sizes without direction: (6, -2) gives 6 and 2. Direction is read from
        // the raw deltas when the scroll amount is worked out.
        EXPECT_EQ(s.dx, 6);
        EXPECT_EQ(s.dy, 2);
    }
    const ScrollSample wheel = mapper.map(Qt::NoScrollPhase, {}, {0, -120}, Qt::ShiftModifier);
    EXPECT_EQ(wheel, sample(Phase::none, Phase::none, 0, 120, true, false));
}

TEST(LaneGridWheelRouting, ScrollAmountFollowsTheDeviceAndShift)
{
    struct Case {
        QPoint pixels, angle;
        bool shift;
        double moved;
    };
    // The last argument of the call, 48, is the distance for one notch of 120. An angle of 60 is
    // half a notch, 60 / 120 × 48 = 24, and the result is negative because positive deltas move
    // the grid to the left.
    const Case cases[] = {
        {{-30, 0}, {}, false, 30}, // pixels, towards the right
        {{}, {-120, 0}, false, 48}, // one notch
        {{}, {0, -120}, true, 48}, // Shift turns the wheel sideways
        {{}, {0, -120}, false, 0}, // a plain wheel does not move the grid
        {{}, {60, 0}, false, -24},
    };
    for (const Case &c : cases)
        EXPECT_EQ(laneGridHorizontalScrollPixels(c.pixels, c.angle, c.shift, 48), c.moved);
}

TEST(LaneGridWheelRouting, ASwipeOverAListScrollsOnlyTheGridAroundIt)
{
    LaneGridScrollWheelRouter::shared().reset();
    LaneGridFixture front(4);
    LaneGridFixture back(4);
    // The back window is the one updated last, as a streaming window would be.
    back.refresh(10);
    ASSERT_NE(front.list(0), nullptr);
    const int listValue = front.list(0)->verticalScrollBar()->value();

    sendWheel(front.list(0)->viewport(), {-120, 0});
    EXPECT_GT(front.grid->scrollOffsetX(), 0);
    EXPECT_EQ(back.grid->scrollOffsetX(), 0);
    EXPECT_EQ(front.list(0)->verticalScrollBar()->value(), listValue);

    const double before = back.grid->scrollOffsetX();
    sendWheel(back.list(1)->viewport(), {}, {-40, 0}, Qt::ScrollBegin);
    EXPECT_EQ(back.grid->scrollOffsetX(), before + 40);
    LaneGridScrollWheelRouter::shared().reset();
}

TEST(LaneGridWheelRouting, AListKeepsWhatItDeclinesAndNothingWhileAColumnIsResized)
{
    LaneGridScrollWheelRouter::shared().reset();
    LaneGridFixture f(4);
    StandInLaneList *list = f.list(0);
    ASSERT_NE(list, nullptr);

    // A vertical gesture carries on sideways: the list keeps it, also at the end of its range,
    // where it passes it on to its parents.
    sendWheel(list->viewport(), {}, {0, -30}, Qt::ScrollBegin);
    EXPECT_EQ(LaneGridScrollWheelRouter::shared().axisLock(), ScrollAxisLock::vertical);
    sendWheel(list->viewport(), {}, {-30, 0}, Qt::ScrollUpdate);
    EXPECT_EQ(f.grid->scrollOffsetX(), 0);
    // The end of the gesture keeps the vertical lock. The plain wheel tick sent next releases it,
    // which is why Shift can take that tick to the grid.
    sendWheel(list->viewport(), {}, {}, Qt::ScrollEnd);

    // Shift with a plain wheel scrolls the grid, not the list by pages.
    const int listValue = list->verticalScrollBar()->value();
    sendWheel(list->viewport(), {0, -120}, {}, Qt::NoScrollPhase, Qt::ShiftModifier);
    EXPECT_EQ(list->verticalScrollBar()->value(), listValue);
    const double shifted = f.grid->scrollOffsetX();
    EXPECT_GT(shifted, 0);

    // Turning scrolling off has to stop both ways in: the sideways swipe over a list and the Shift
    // wheel on the grid's own viewport.
    f.grid->setScrollEnabled(false);
    sendWheel(f.list(1)->viewport(), {-120, 0});
    EXPECT_EQ(f.grid->scrollOffsetX(), shifted);
    sendWheel(f.grid->viewport(), {0, -120}, {}, Qt::NoScrollPhase, Qt::ShiftModifier);
    EXPECT_EQ(f.grid->scrollOffsetX(), shifted) << "the grid's own wheel is off too";
    f.grid->setScrollEnabled(true);
    sendWheel(f.grid->viewport(), {0, -120}, {}, Qt::NoScrollPhase, Qt::ShiftModifier);
    EXPECT_GT(f.grid->scrollOffsetX(), shifted) << "over a header or a placeholder";
    LaneGridScrollWheelRouter::shared().reset();
}

} // namespace
