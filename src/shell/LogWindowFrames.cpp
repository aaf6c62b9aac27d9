/*
 * Decides whether a saved window frame is usable and where it goes on the present screens.
 */
#include "shell/LogWindowFrames.h"

#include <algorithm>

namespace LogWindowFrames {

bool qualifiesForRestore(const WindowFrameCodable &frame)
{
    return frame.width >= minimumContentSize.width() && frame.height >= minimumContentSize.height();
}

QRectF fittingScreens(const QRectF &frame, const QList<QRectF> &visibleAreas, qsizetype mainScreen)
{
    if (visibleAreas.isEmpty())
        return frame;
    for (const QRectF &area : visibleAreas) {
        // A partial overlap is enough; merely sharing an edge is not.
        if (area.intersects(frame))
            return frame;
    }
    const QRectF &area
        = visibleAreas[mainScreen >= 0 && mainScreen < visibleAreas.size() ? mainScreen : 0];
    // Width and height shrink independently: a 1200 by 720 frame on a 1000 by 800 area at the
    // origin becomes 1000 by 720, placed at (0, 40).
    const QSizeF size(
        std::min(frame.width(), area.width()), std::min(frame.height(), area.height()));
    const QPointF centre = area.center();
    return {
        centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

} // namespace LogWindowFrames
