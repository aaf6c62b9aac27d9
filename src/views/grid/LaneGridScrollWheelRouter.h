#pragma once

#include <QPoint>
#include <QPointF>
#include <QtGlobal>

class HorizontalLaneGridScrollView;
class QWheelEvent;
class QWidget;

// The phase of a scroll gesture or of its momentum, as the router reads it.
enum class ScrollPhase { none, began, changed, ended, mayBegin };

// What the router needs of one wheel event.
struct ScrollSample {
    ScrollPhase phase = ScrollPhase::none;
    ScrollPhase momentumPhase = ScrollPhase::none;
    // Pixel deltas (a touchpad that reports them).
    bool hasPreciseDeltas = false;
    // Magnitudes of the horizontal and vertical deltas.
    double dx = 0;
    double dy = 0;
    bool shift = false;

    bool operator==(const ScrollSample &) const = default;
};

// The axis the current gesture is locked to.
enum class ScrollAxisLock { none, horizontal, vertical };

// The lock after one event: a gesture's start (or its momentum's start while unlocked) decides
// it, the end of momentum or a plain wheel tick releases it, and every other event of a gesture
// keeps it.
ScrollAxisLock nextScrollAxisLock(ScrollAxisLock lock, const ScrollSample &sample);

// Shift with a vertical movement, or a movement more than 5 % wider than it is high.
bool isHorizontalScrollIntent(const ScrollSample &sample);

// Who scrolls for a lane list's event.
enum class WheelRoute { list, grid };

// The route of one lane-list event, advancing `lock`. Without an enclosing grid, or while the
// grid does not scroll (a column is being resized), the list keeps its events and the lock is
// left as it is.
WheelRoute routeLaneListWheel(
    bool hasGrid, bool gridAllowsScrolling, ScrollAxisLock &lock, const ScrollSample &sample);

// Turns Qt's wheel events into samples. Qt reports a gesture as ScrollBegin, ScrollUpdate...,
// then ScrollMomentum... and one ScrollEnd; the first momentum event is the momentum's start and
// an end after momentum is the momentum's end. Devices that report no phases (most on X11) give
// plain samples, and each event is then routed by its own intent.
class ScrollSampleMapper {
public:
    ScrollSample map(Qt::ScrollPhase phase, QPoint pixelDelta, QPoint angleDelta,
        Qt::KeyboardModifiers modifiers);
    ScrollSample map(const QWheelEvent &event);

private:
    bool inMomentum = false;
};

// How far a wheel event moves the grid, in pixels (positive: towards the lanes on the right).
// Shift turns a vertical wheel into a horizontal one; a notch without pixel deltas moves
// `pixelsPerNotch`.
double laneGridHorizontalScrollPixels(
    QPoint pixelDelta, QPoint angleDelta, bool shift, double pixelsPerNotch);

// Decides, for each wheel event of a lane list, whether the list scrolls or the lane grid that
// encloses it does. The lists ask it first thing in their own wheel handling, before a scroll
// bar can turn Shift into page steps. The axis lock is shared, as one pointer makes one gesture
// at a time; the grid is always the one around the list, so a window never scrolls another's.
class LaneGridScrollWheelRouter {
public:
    static LaneGridScrollWheelRouter &shared();

    // True when the enclosing grid took the event (the list must not scroll); the event is then
    // accepted. A false answer is remembered, so that the grid does not take the same event when
    // the list leaves it to its parents at the end of its range.
    bool route(QWidget *list, QWheelEvent *event);
    // Whether `event` is one a lane list kept for itself.
    bool wasDeclined(const QWheelEvent &event) const;

    ScrollAxisLock axisLock() const { return lock; }
    // Forgets the gesture (tests start from a clean state).
    void reset();

private:
    ScrollAxisLock lock = ScrollAxisLock::none;
    ScrollSampleMapper mapper;
    // The last declined event, told apart from a later one at the same address by its time and
    // its place on the screen (which propagation to the parents does not change).
    const QWheelEvent *declined = nullptr;
    quint64 declinedTimestamp = 0;
    QPointF declinedGlobalPosition;
};
