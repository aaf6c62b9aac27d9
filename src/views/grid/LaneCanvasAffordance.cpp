/*
 * Measures and paints an icon-over-title label, and wraps it in a button that shows nothing else.
 * The label's size hint feeds both the button's size hint and the vertical centring in paint. On
 * each paint event the button runs its paintBackground hook first and then draws the label over it
 * at the current opacity. The add-lane tile builds on this: enter and leave events switch that
 * opacity between 0 and 1, and its hook fills the background.
 */
#include "views/grid/LaneCanvasAffordance.h"

#include "views/style/Icons.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

QFont titleFont()
{
    return TextStyles::systemFont(LaneCanvasAffordanceLabel::titleSize, FontWeight::semibold);
}

} // namespace

// The wider of icon and title by the stacked height: a 16 icon, the gap of 6 and a 15-high text
// line give 37.
QSizeF LaneCanvasAffordanceLabel::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    return {std::max(iconSize, metrics.horizontalAdvance(title)),
        iconSize + spacing + metrics.height()};
}

void LaneCanvasAffordanceLabel::paint(QPainter &painter, const QRectF &rect, double opacity) const
{
    if (opacity <= 0)
        return;
    const QColor color = ViewColors::color(NamedColor::primary, 0.85 * opacity);
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const QSizeF size = sizeHint();
    const double top = rect.center().y() - size.height() / 2;
    IconCache::shared().paint(painter,
        QRectF(rect.center().x() - iconSize / 2, top, iconSize, iconSize), iconName, color);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // The title's box spans all of `rect`, not the hinted width, so a long title is cut only when
    // `rect` itself is too narrow.
    const QRectF titleRect(rect.left(), top + iconSize + spacing, rect.width(), metrics.height());
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
        metrics.elidedText(title, Qt::ElideRight, rect.width()));
    painter.restore();
}

LaneCanvasAffordanceButton::LaneCanvasAffordanceButton(
    LaneCanvasAffordanceLabel label, QWidget *parent)
    : QAbstractButton(parent)
    , face(std::move(label))
{
    // Read from `face`, because `label` has already been moved from.
    setText(face.title);
    setAccessibleName(face.title);
    setFocusPolicy(Qt::NoFocus);
}

void LaneCanvasAffordanceButton::setLabelOpacity(double value)
{
    if (opacity == value)
        return;
    opacity = value;
    update();
}

QSize LaneCanvasAffordanceButton::sizeHint() const
{
    return face.sizeHint().toSize();
}

void LaneCanvasAffordanceButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackground(painter);
    face.paint(painter, rect(), opacity);
}

void LaneCanvasAffordanceButton::paintBackground(QPainter &) { }

LaneGridAddLaneAffordance::LaneGridAddLaneAffordance(QWidget *parent)
    : LaneCanvasAffordanceButton({QStringLiteral("plus"), 16, titleText}, parent)
{
    setAttribute(Qt::WA_Hover);
    setAccessibleName(titleText);
    setToolTip(titleText);
    setLabelOpacity(0);
}

void LaneGridAddLaneAffordance::enterEvent(QEnterEvent *event)
{
    LaneCanvasAffordanceButton::enterEvent(event);
    setHovered(true);
}

void LaneGridAddLaneAffordance::leaveEvent(QEvent *event)
{
    LaneCanvasAffordanceButton::leaveEvent(event);
    setHovered(false);
}

// Each change of hover also changes the opacity, so the repaint in setLabelOpacity is enough here.
void LaneGridAddLaneAffordance::setHovered(bool value)
{
    hovered = value;
    setLabelOpacity(value ? 1 : 0);
}

// Runs whether or not the label is visible, so without hover the tile shows as plain background.
void LaneGridAddLaneAffordance::paintBackground(QPainter &painter)
{
    painter.fillRect(rect(), ViewColors::color(NamedColor::textBackground));
}
