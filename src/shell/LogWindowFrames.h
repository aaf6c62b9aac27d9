#pragma once

#include "storage/WindowState.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

// The sizes and frame rules of a log window, kept apart from the window so that they can be
// checked against any arrangement of screens.
namespace LogWindowFrames {

inline constexpr QSizeF defaultContentSize{1200, 720};
inline constexpr QSizeF minimumContentSize{425, 360};

// A saved outer frame is restored only when it is at least as large as the minimum content size;
// anything smaller is left over from a broken save and is replaced by the default frame.
bool qualifiesForRestore(const WindowFrameCodable &frame);

// `frame` as it should be restored given the screens' visible areas (`mainScreen` indexes
// `visibleAreas`; out of range means the first). A frame that touches any visible area keeps its
// position and size even when it reaches off the screen; a frame on no screen (its screen has been
// detached) is shrunk to fit the main screen's visible area and centred on it.
QRectF fittingScreens(const QRectF &frame, const QList<QRectF> &visibleAreas, qsizetype mainScreen);

inline QRectF toRect(const WindowFrameCodable &frame)
{
    return {frame.x, frame.y, frame.width, frame.height};
}

inline WindowFrameCodable toCodable(const QRectF &rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

} // namespace LogWindowFrames
