/*
 * Shows a content widget in a framed popup beside its anchor. `open` measures the popup, has
 * `placement` compute a global rectangle from the anchor and the screen's available area, and then
 * shows it. Hiding it, for whatever reason, ends in `closed`.
 */
#include "views/editing/LaneEditPopover.h"

#include "views/style/ViewColors.h"

#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

LaneEditPopover::LaneEditPopover(QWidget *content, QWidget *anchor, Edge edge)
    : QFrame(anchor, Qt::Popup)
    , body(content)
    , anchor(anchor)
    , edge(edge)
{
    setPalette(ViewColors::darkPalette());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(content);
}

QRect LaneEditPopover::placement(QRect anchorRect, QSize size, Edge edge, QRect screen)
{
    // Centred on the anchor: left 100, width 20 and a popover 60 wide give x = 80. `bottom()` is
    // the last row inside the rectangle, hence the + 1 for `below`.
    const int x = anchorRect.left() + anchorRect.width() / 2 - size.width() / 2;
    const QRect above(QPoint(x, anchorRect.top() - anchorGap - size.height()), size);
    const QRect below(QPoint(x, anchorRect.bottom() + 1 + anchorGap), size);
    if (screen.isEmpty())
        return edge == Edge::top ? above : below;
    const auto fits = [&screen](const QRect &r) {
        return r.top() >= screen.top() && r.bottom() <= screen.bottom();
    };
    QRect chosen = edge == Edge::top ? above : below;
    const QRect other = edge == Edge::top ? below : above;
    if (!fits(chosen) && fits(other))
        chosen = other;
    // The inner max keeps the upper bound from dropping below the lower one when the popover is
    // wider than the screen; it then starts at the screen's left edge.
    chosen.moveLeft(std::clamp(
        chosen.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    return chosen;
}

void LaneEditPopover::open()
{
    if (isVisible() || !anchor)
        return;
    adjustSize();
    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QScreen *screen = anchor->screen();
    setGeometry(
        placement(anchorRect, sizeHint(), edge, screen ? screen->availableGeometry() : QRect()));
    show();
}

void LaneEditPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    emit closed();
}

void LaneEditPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ViewColors::color(NamedColor::platformWindowBackground));
    painter.setPen(QPen(ViewColors::color(NamedColor::separator), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
