/*
 * Decides for each wheel event over a lane list whether the list or the grid around it scrolls.
 * The event is reduced to a sample, the sample advances an axis lock, and the lock picks the
 * route; while nothing is locked, the event's own direction does. The mapper and the lock both
 * carry state between events, so each event must be mapped once and in the order it arrives.
 */
#include "views/grid/LaneGridScrollWheelRouter.h"

#include "views/grid/HorizontalLaneGridScrollView.h"

#include <QWheelEvent>

#include <cmath>

namespace {

// Momentum that begins while an axis is locked is no new start, so a flick keeps the axis of the
// gesture before it.
bool startsGesture(ScrollAxisLock lock, const ScrollSample &sample)
{
    return sample.phase == ScrollPhase::began || sample.phase == ScrollPhase::mayBegin
        || (sample.momentumPhase == ScrollPhase::began && lock == ScrollAxisLock::none);
}

} // namespace

ScrollAxisLock nextScrollAxisLock(ScrollAxisLock lock, const ScrollSample &sample)
{
    if (startsGesture(lock, sample)) {
        if (sample.shift)
            return ScrollAxisLock::horizontal;
        // The factor leaves a band around the diagonal where neither axis wins: dx 100 with dy 97
        // fails both tests, as 101.85 is not below 100 and 97 is not above 105. The lock then
        // stays as it was.
        if (sample.dx > 0.01 && sample.dy * 1.05 < sample.dx)
            return ScrollAxisLock::horizontal;
        if (sample.dy > sample.dx * 1.05)
            return ScrollAxisLock::vertical;
        return lock;
    }
    // Only the end of momentum releases here. The end of the gesture itself falls to the next test
    // and keeps the lock, so momentum that follows is still bound to the axis.
    if (sample.momentumPhase == ScrollPhase::ended)
        return ScrollAxisLock::none;
    // An event without phases but with pixel deltas keeps the lock too; what remains is a plain
    // tick, which releases it.
    if (sample.phase != ScrollPhase::none || sample.momentumPhase != ScrollPhase::none
        || sample.hasPreciseDeltas)
        return lock;
    return ScrollAxisLock::none;
}

bool isHorizontalScrollIntent(const ScrollSample &sample)
{
    if (sample.shift && sample.dy > 0.01)
        return true;
    return sample.dy * 1.05 < sample.dx && sample.dx > 0.01;
}

WheelRoute routeLaneListWheel(
    bool hasGrid, bool gridAllowsScrolling, ScrollAxisLock &lock, const ScrollSample &sample)
{
    if (!hasGrid || !gridAllowsScrolling)
        return WheelRoute::list;
    lock = nextScrollAxisLock(lock, sample);
    switch (lock) {
    case ScrollAxisLock::horizontal:
        return WheelRoute::grid;
    case ScrollAxisLock::vertical:
        return WheelRoute::list;
    case ScrollAxisLock::none:
        break;
    }
    return isHorizontalScrollIntent(sample) ? WheelRoute::grid : WheelRoute::list;
}

ScrollSample ScrollSampleMapper::map(
    Qt::ScrollPhase phase, QPoint pixelDelta, QPoint angleDelta, Qt::KeyboardModifiers modifiers)
{
    ScrollSample sample;
    switch (phase) {
    case Qt::NoScrollPhase:
        inMomentum = false;
        break;
    case Qt::ScrollBegin:
        inMomentum = false;
        sample.phase = ScrollPhase::began;
        break;
    case Qt::ScrollUpdate:
        sample.phase = ScrollPhase::changed;
        break;
    case Qt::ScrollMomentum:
        // Qt has no separate phase for the start of momentum, so the flag marks the first momentum
        // event as the start and later ones as changes.
        sample.momentumPhase = inMomentum ? ScrollPhase::changed : ScrollPhase::began;
        inMomentum = true;
        break;
    case Qt::ScrollEnd:
        // Qt sends the same ScrollEnd for both endings; the flag has to be read before it is
        // cleared below.
        if (inMomentum)
            sample.momentumPhase = ScrollPhase::ended;
        else
            sample.phase = ScrollPhase::ended;
        inMomentum = false;
        break;
    }
    // Judged per event: one with a null pixel delta falls back to its angle delta and does not
    // count as precise.
    sample.hasPreciseDeltas = !pixelDelta.isNull();
    const QPointF delta = sample.hasPreciseDeltas ? QPointF(pixelDelta) : QPointF(angleDelta);
    sample.dx = std::abs(delta.x());
    sample.dy = std::abs(delta.y());
    sample.shift = modifiers.testFlag(Qt::ShiftModifier);
    return sample;
}

ScrollSample ScrollSampleMapper::map(const QWheelEvent &event)
{
    return map(event.phase(), event.pixelDelta(), event.angleDelta(), event.modifiers());
}

double laneGridHorizontalScrollPixels(
    QPoint pixelDelta, QPoint angleDelta, bool shift, double pixelsPerNotch)
{
    const bool precise = !pixelDelta.isNull();
    const QPoint delta = precise ? pixelDelta : angleDelta;
    // Shift moves sideways with whichever axis the device turned most.
    const int amount = shift && std::abs(delta.y()) > std::abs(delta.x()) ? delta.y() : delta.x();
    // A positive Qt delta moves towards the start of the content, while a positive result here
    // means right, hence the sign change.
    if (precise)
        return -double(amount);
    // A standard wheel notch is 120 angle units: a delta of -240 at 50 pixels per notch gives 100.
    // Dividing as double keeps the partial notches of finer wheels.
    return -double(amount) / 120.0 * pixelsPerNotch;
}

LaneGridScrollWheelRouter &LaneGridScrollWheelRouter::shared()
{
    static LaneGridScrollWheelRouter router;
    return router;
}

bool LaneGridScrollWheelRouter::route(QWidget *list, QWheelEvent *event)
{
    // Mapped before the grid is looked up, so the momentum flag stays correct even for events that
    // no grid can take.
    const ScrollSample sample = mapper.map(*event);
    HorizontalLaneGridScrollView *grid = HorizontalLaneGridScrollView::enclosing(list);
    // The arguments are evaluated before the call, so the null test has to guard allowsScrolling()
    // here.
    const WheelRoute where
        = routeLaneListWheel(grid != nullptr, grid && grid->allowsScrolling(), lock, sample);
    if (where == WheelRoute::grid) {
        grid->scrollByWheel(*event);
        event->accept();
        declined = nullptr;
        return true;
    }
    // The pointer is kept for comparison only and is not dereferenced, as the event may be gone by
    // the next call.
    declined = event;
    declinedTimestamp = event->timestamp();
    declinedGlobalPosition = event->globalPosition();
    return false;
}

bool LaneGridScrollWheelRouter::wasDeclined(const QWheelEvent &event) const
{
    return &event == declined && event.timestamp() == declinedTimestamp
        && event.globalPosition() == declinedGlobalPosition;
}

void LaneGridScrollWheelRouter::reset()
{
    lock = ScrollAxisLock::none;
    mapper = {};
    declined = nullptr;
}
