/*
 * Turns a left-button drag on the grip into column widths. The press stores the pointer position
 * and the width at that moment, and later widths are computed from that pair, so clamping along
 * the way loses nothing.
 */
#include "views/grid/LaneResizeHandle.h"

#include <QMouseEvent>

#include <algorithm>

double LaneResizeDrag::widthFor(double startWidth, double startX, double x)
{
    // Pressed at 500 with width 336, x 460 gives 296 and x 300 gives 180, not 136.
    return std::max(minColumnWidth, startWidth + (x - startX));
}

void LaneResizeDrag::press(double x, double columnWidth)
{
    startX = x;
    startWidth = columnWidth;
    moved = false;
}

std::optional<double> LaneResizeDrag::drag(double x)
{
    if (!startX)
        return std::nullopt;
    // Stays set once true, so dragging back to the start still reports the starting width.
    moved = moved || x != *startX;
    if (!moved)
        return std::nullopt;
    return widthFor(startWidth, *startX, x);
}

std::optional<double> LaneResizeDrag::release(double x)
{
    if (!startX)
        return std::nullopt;
    const double from = *startX;
    // A release away from the press counts as movement even if no move event came between them.
    const bool didMove = moved || x != from;
    startX.reset();
    moved = false;
    if (!didMove)
        return std::nullopt;
    return widthFor(startWidth, from, x);
}

LaneResizeHandle::LaneResizeHandle(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::SizeHorCursor);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
}

void LaneResizeHandle::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    drag.press(event->scenePosition().x(), initialColumnWidth);
}

void LaneResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    const std::optional<double> width = drag.drag(event->scenePosition().x());
    if (width && onResize)
        onResize(*width);
}

void LaneResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<double> width = drag.release(event->scenePosition().x());
    if (width && onResizeEnded)
        onResizeEnded(*width);
}

void LaneResizeHandle::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt's default handler would call mousePressEvent here and start a drag.
    event->accept();
}
