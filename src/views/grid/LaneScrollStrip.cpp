/*
 * Converts a scroll position to a thumb rectangle and a pointer position back to a scroll offset,
 * keeping no state between calls. Both directions, and the hit test, first require content that
 * overflows its container. An empty result means there is nothing to draw or no move to make.
 */
#include "views/grid/LaneScrollStrip.h"

#include <algorithm>
#include <cmath>

namespace LaneScrollStrip {

namespace {

bool scrollable(const LaneScrollGeometry &geometry)
{
    // The half pixel absorbs rounding: content 600.4 high in a container of 600 still fits.
    return geometry.contentHeight > geometry.containerHeight + 0.5;
}

} // namespace

double thumbHeight(double stripHeight)
{
    // A strip of 400 gives 60, one of 100 gives the minimum 28, and one of 30 gives 22.
    return std::min(std::max(0.15 * stripHeight, 28.0), stripHeight - 8);
}

std::optional<QRectF> thumbRect(const LaneScrollGeometry &geometry, double stripHeight)
{
    if (!scrollable(geometry))
        return std::nullopt;
    const double h = thumbHeight(stripHeight);
    const std::optional<double> centre
        = LaneScrollGeometry::thumbCenter(geometry, stripHeight, h, endInset);
    if (!centre)
        return std::nullopt;
    return QRectF((width - thumbWidth) / 2, *centre - h / 2, thumbWidth, h);
}

bool hits(QPointF point, double stripHeight, const std::optional<LaneScrollGeometry> &geometry)
{
    return point.x() >= 0 && point.x() < width - resizeHandleReserve && point.y() >= 0
        && point.y() < stripHeight && geometry && scrollable(*geometry);
}

std::optional<double> offsetForPointer(
    double y, double stripHeight, const std::optional<LaneScrollGeometry> &geometry)
{
    if (!geometry || !scrollable(*geometry))
        return std::nullopt;
    const double h = thumbHeight(stripHeight);
    if (stripHeight < h + 2 * endInset)
        return std::nullopt;
    const double low = h / 2 + endInset;
    const double high = stripHeight - endInset - h / 2;
    // In strips of 36 or less the thumb fills its travel, and the division below would be by zero.
    if (!(low < high))
        return std::nullopt;
    const double centre = std::clamp(y, low, high);
    const double largest = std::max(geometry->contentHeight - geometry->containerHeight, 0.0);
    // With strip 400, content 2000 and container 400, y 200 gives 1600 × 166 / 332 = 800.
    return largest * (centre - low) / (high - low);
}

std::optional<double> scrollTarget(
    double current, double target, double contentHeight, double viewportHeight)
{
    const double largest = std::max(contentHeight - viewportHeight, 0.0);
    const double clamped = std::clamp(target, 0.0, largest);
    // Compared after clamping, so pushing further at either end yields no move.
    if (std::abs(current - clamped) <= 0.01)
        return std::nullopt;
    return clamped;
}

} // namespace LaneScrollStrip
