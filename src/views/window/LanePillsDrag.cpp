/*
 * Works out where a dragged lane pill would land, how its neighbours make room, and the spring
 * that times their motion. LanePillGesture keeps the press and the travel since then, and at
 * release gives a toggle for a short travel or a move for a drag. The drop and shift calculations
 * keep no state and work from the layout passed in.
 */
#include "views/window/LanePillsDrag.h"

#include <cmath>
#include <numbers>

bool LanePillDrag::isDrag(QPointF translation)
{
    return std::hypot(translation.x(), translation.y()) >= threshold;
}

std::optional<LanePillDrop> LanePillDrag::dropTarget(
    const LanePillLayout &layout, const QUuid &dragged, qreal translation)
{
    const auto draggedFrame = layout.frames.constFind(dragged);
    if (draggedFrame == layout.frames.constEnd())
        return std::nullopt;
    const qreal x = draggedFrame->center().x() + translation;
    std::optional<LanePillDrop> found;
    for (const QUuid &lane : layout.order) {
        if (lane == dragged)
            continue;
        const auto frame = layout.frames.constFind(lane);
        // The loop runs on after a target is found, so a missing frame anywhere in the order gives
        // no drop at all.
        if (frame == layout.frames.constEnd())
            return std::nullopt;
        if (!found && x < frame->center().x())
            found = LanePillDrop::before(lane);
    }
    return found.value_or(LanePillDrop::end());
}

std::optional<int> LanePillDrag::dropIndex(
    const LanePillLayout &layout, const QUuid &dragged, const LanePillDrop &drop)
{
    const qsizetype from = layout.order.indexOf(dragged);
    if (from < 0)
        return std::nullopt;
    if (drop.kind == LanePillDrop::Kind::end)
        return int(layout.order.size() - 1);
    const qsizetype target = layout.order.indexOf(drop.lane);
    if (target < 0)
        return std::nullopt;
    // Taking the pill out moves later ones down by one. In A B C D, dropping A before C has from 0
    // and target 2, giving index 1: B A C D.
    return int(from < target ? target - 1 : target);
}

qreal LanePillDrag::neighborShift(const LanePillLayout &layout,
    const std::optional<QUuid> &dragging, qreal translation, const QUuid &lane)
{
    if (!dragging || *dragging == lane)
        return 0;
    const auto draggedFrame = layout.frames.constFind(*dragging);
    if (draggedFrame == layout.frames.constEnd())
        return 0;
    const auto drop = dropTarget(layout, *dragging, translation);
    if (!drop)
        return 0;
    const qsizetype from = layout.order.indexOf(*dragging);
    const qsizetype i = layout.order.indexOf(lane);
    const auto to = dropIndex(layout, *dragging, *drop);
    if (from < 0 || i < 0 || !to)
        return 0;
    const qreal step = draggedFrame->width() + spacing;
    // Dragging A to index 2 in A B C D shifts B and C left by the dragged pill's width plus
    // spacing, while D stays.
    if (from < *to && from < i && i <= *to)
        return -step;
    if (*to < from && *to <= i && i < from)
        return step;
    return 0;
}

void LanePillGesture::press(const QUuid &lane, QPointF position)
{
    pressed = lane;
    dragging.reset();
    start = position;
    dragTranslation = 0;
}

bool LanePillGesture::moveTo(QPointF position)
{
    if (!pressed)
        return false;
    const QPointF travel = position - start;
    // Once dragged, a pill that comes back near its start keeps its last place until release.
    if (!LanePillDrag::isDrag(travel))
        return false;
    const bool changed = dragging != pressed || dragTranslation != travel.x();
    dragging = pressed;
    dragTranslation = travel.x();
    return changed;
}

LanePillGesture::Outcome LanePillGesture::release(QPointF position, const LanePillLayout &layout)
{
    if (!pressed)
        return std::nullopt;
    // Copied first because cancel() clears `pressed`.
    const QUuid lane = *pressed;
    const QPointF travel = position - start;
    cancel();
    if (!LanePillDrag::isDrag(travel))
        return Toggle{lane};
    const auto drop = LanePillDrag::dropTarget(layout, lane, travel.x());
    if (!drop)
        return std::nullopt;
    if (drop->kind == LanePillDrop::Kind::end)
        return Move{lane, std::nullopt};
    return Move{lane, drop->lane};
}

void LanePillGesture::cancel()
{
    pressed.reset();
    dragging.reset();
    dragTranslation = 0;
}

namespace {

double angularFrequency()
{
    return 2 * std::numbers::pi / LanePillSpring::response;
}

double settleSeconds()
{
    // The time at which the decay factor exp(-zeta * w0 * t) has fallen to 1/1000.
    return std::log(1000.0) / (LanePillSpring::dampingFraction * angularFrequency());
}

double springCurve(double progress)
{
    // The spring is only nearly at rest by then, so the end is pinned to exactly 1.
    if (progress >= 1)
        return 1;
    return LanePillSpring::value(progress * settleSeconds());
}

} // namespace

double LanePillSpring::value(double seconds)
{
    const double w0 = angularFrequency();
    const double zeta = dampingFraction;
    // Needs a damping fraction below 1; at 1 this would be 0 and the division below would fail.
    const double wd = w0 * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * w0 * seconds);
    return 1 - decay * (std::cos(wd * seconds) + zeta * w0 / wd * std::sin(wd * seconds));
}

int LanePillSpring::durationMs()
{
    return int(std::lround(settleSeconds() * 1000));
}

QEasingCurve LanePillSpring::easingCurve()
{
    QEasingCurve curve;
    // The curve maps progress onto the settling time, so it keeps the spring's real pace only in
    // an animation that lasts durationMs().
    curve.setCustomType(&springCurve);
    return curve;
}
