/*
 * Turns vertical drags on a thin strip into requests for a new drawer height. A left press records
 * the pointer's y and the current height, and each move or release computes the height afresh from
 * that pair, so rounding or clamping does not build up.
 */
#include "views/window/DetailDrawerResizeHandle.h"

#include <QMouseEvent>

#include <algorithm>

double DetailDrawerResize::boundedHeight(double height, double minHeight, double maxHeight)
{
    // The outer max makes the lower bound win: with bounds 120 and 100, a height of 110 becomes
    // 100 and then 120. std::clamp is undefined for crossed bounds.
    return std::max(minHeight, std::min(maxHeight, height));
}

double DetailDrawerResize::dragHeight(
    double startHeight, double startY, double y, double minHeight, double maxHeight)
{
    // A press at y 600 with height 220, moved to y 550, gives 270.
    return boundedHeight(startHeight + (startY - y), minHeight, maxHeight);
}

DetailDrawerResizeHandle::DetailDrawerResizeHandle(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoMousePropagation);
    setCursor(Qt::SizeVerCursor);
    setFixedHeight(stripHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DetailDrawerResizeHandle::setBounds(double minHeight, double maxHeight)
{
    lower = minHeight;
    upper = maxHeight;
}

void DetailDrawerResizeHandle::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // On the screen, not in the strip: the strip moves with the drawer's edge as it resizes.
    dragStartY = event->globalPosition().y();
    dragStartHeight = current;
}

void DetailDrawerResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    requestAt(event->globalPosition().y());
}

void DetailDrawerResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // The last request must precede the resets, since requestAt() ignores calls outside a drag.
    requestAt(event->globalPosition().y());
    dragStartY.reset();
    dragStartHeight.reset();
}

void DetailDrawerResizeHandle::requestAt(double y)
{
    if (!isDragging())
        return;
    emit heightRequested(
        DetailDrawerResize::dragHeight(*dragStartHeight, *dragStartY, y, lower, upper));
}

void DetailDrawerResizeHandle::paintEvent(QPaintEvent *)
{
    // Invisible: the divider beneath it is the edge the user sees.
}
