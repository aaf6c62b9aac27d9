/*
 * Builds the token that describes the grid from the visible lanes, and derives copies in which the
 * columns near the visible part are marked live. Column positions are not stored but summed from
 * the widths, so the order of the columns decides where each one lies.
 */
#include "views/grid/LaneGridRenderToken.h"

#include <algorithm>

bool laneGridColumnIsInWindow(double left, double width, double windowLeft, double windowRight)
{
    // Both comparisons are strict: a column spanning 0 to 100 is outside a window that starts at
    // 100.
    return left + width > windowLeft && left < windowRight;
}

LaneGridRenderToken LaneGridRenderToken::materializingColumns(
    const QSet<QUuid> &editingLaneIDs, double clipX, double clipWidth, double overscan) const
{
    LaneGridRenderToken result = *this;
    if (clipWidth <= 0) {
        for (Column &column : result.columns)
            column.isMaterialized = true;
        return result;
    }
    const double left = clipX - overscan;
    const double right = clipX + clipWidth + overscan;
    double x = 0;
    for (Column &column : result.columns) {
        // With clipX 300, clipWidth 400 and overscan 48 the window is 252 to 748. Of four columns
        // 250 wide, the second and third are live, while the first ends at 250 and the fourth
        // starts at 750.
        column.isMaterialized = laneGridColumnIsInWindow(x, column.width, left, right)
            || editingLaneIDs.contains(column.id);
        // Placeholders take up their width too, so x advances whether or not the column is live.
        x += column.width;
    }
    return result;
}

LaneGridRenderToken LaneGridRenderToken::forLanes(const QList<LaneModel> &visibleLanes,
    const std::optional<ResizePreview> &preview, const QSet<QUuid> &editingLaneIDs,
    double viewportHeight, double logBottomInset, bool detailDrawerOpen)
{
    LaneGridRenderToken token;
    token.viewportHeight = viewportHeight;
    token.logBottomInset = logBottomInset;
    token.detailDrawerOpen = detailDrawerOpen;
    token.columns.reserve(visibleLanes.size());
    for (const LaneModel &lane : visibleLanes) {
        Column column;
        column.id = lane.id;
        // The chosen width also goes into documentWidth below, so the total follows a resize while
        // it is still a preview.
        column.width = preview && preview->laneID == lane.id ? preview->width : lane.width;
        column.title = lane.title;
        column.colorHex = lane.colorHex;
        column.isMaterialized = editingLaneIDs.contains(lane.id);
        column.localSearchText = lane.localSearchText;
        column.timestampFormat = lane.timestampFormat;
        token.documentWidth += column.width;
        token.columns.append(std::move(column));
    }
    return token;
}
