/*
 * Pure sizing and choice functions for a lanes grid window, covering the drawer, the lanes, the
 * add-lane tile and the footer. They keep no state: callers pass in the current sizes and any live
 * resize preview. Both functions that fit a drawer height take their limits from the same bounds.
 */
#include "views/window/LanesGridViewLayout.h"

#include <algorithm>
#include <cmath>

namespace LanesGridViewLayout {

DrawerBounds drawerBounds(double viewHeight)
{
    // A view 600 high gives 360; one 150 high gives 90, which the next line raises to the minimum
    // of 120.
    const double share = drawerMaximumShare * std::max(viewHeight, 0.0);
    return {drawerMinimumHeight, std::max(share, drawerMinimumHeight)};
}

double drawerEffectiveHeight(double viewHeight, double storedHeight)
{
    const DrawerBounds bounds = drawerBounds(viewHeight);
    return std::min(std::max(storedHeight, bounds.minimum), bounds.maximum);
}

double drawerStoredHeightAfterResize(double viewHeight, double storedHeight)
{
    // Only the maximum is applied here, so a stored height below the minimum stays as it is and is
    // raised just for display.
    return std::min(drawerBounds(viewHeight).maximum, storedHeight);
}

std::optional<double> acceptedTitlebarInset(double stored, double reported)
{
    if (std::abs(reported - stored) > titlebarInsetThreshold)
        return reported;
    return std::nullopt;
}

double displayedLaneWidth(const LaneModel &lane, const std::optional<LaneWidthPreview> &preview)
{
    return preview && preview->laneID == lane.id ? preview->width : lane.width;
}

double documentWidth(const QList<LaneModel> &lanes, const std::optional<LaneWidthPreview> &preview)
{
    double sum = 0;
    for (const LaneModel &lane : lanes)
        sum += displayedLaneWidth(lane, preview);
    return sum;
}

std::optional<QRectF> addLaneTileGeometry(double regionWidth, double regionHeight,
    double documentWidth, double scrollOffsetX, bool resizing)
{
    // With a region 1000 wide, a document of 700 and an offset of 100, the tile starts at 600 and
    // is 400 wide.
    const double visibleRight = documentWidth - scrollOffsetX;
    const double empty = std::max(regionWidth - visibleRight, 0.0);
    if (empty <= addLaneTileMinimumWidth || resizing)
        return std::nullopt;
    return QRectF(visibleRight, 0, empty, std::max(regionHeight, 0.0));
}

double footerAdviceWidth(double viewWidth, double leadingWidth)
{
    const double left = viewWidth - 2 * footerSidePadding - leadingWidth - footerSpacing;
    return std::min(std::max(left, 0.0), adviceMaximumShare * std::max(viewWidth, 0.0));
}

FooterTrailing footerTrailing(bool hasSaveError, bool adviceIsUpdate, bool tipsEnabled)
{
    if (hasSaveError)
        return FooterTrailing::saveError;
    if (adviceIsUpdate || tipsEnabled)
        return FooterTrailing::advice;
    return FooterTrailing::nothing;
}

} // namespace LanesGridViewLayout
