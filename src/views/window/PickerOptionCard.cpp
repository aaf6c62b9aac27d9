/*
 * Draws a two-line card button whose look follows from its enabled state, its hover progress and
 * whether it is pressed. Pointer and enabled changes meet in updateHover(), which starts the
 * animation; each new value is stored in hoverProgress and asks for a repaint, and paintEvent()
 * gets the look from currentAppearance(). Hiding the card resets all hover state at once.
 */
#include "views/window/PickerOptionCard.h"

#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// sizeHint() and paintEvent() both build on these distances, so the space asked for matches what
// is drawn.
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 14;
constexpr int lineSpacing = 4;

QFont titleFont()
{
    return TextStyles::font(TextStyle::body, FontWeight::semibold);
}

QFont subtitleFont()
{
    return TextStyles::font(TextStyle::caption);
}

int lineHeight(const QFont &font)
{
    // Rounded up so that a fractional font height is not cut: 16.3 becomes 17.
    return int(std::ceil(QFontMetricsF(font).height()));
}

} // namespace

namespace PickerOptionCardStyle {

bool hovered(bool pointerInside, bool enabled)
{
    return pointerInside && enabled;
}

PickerOptionCardAppearance appearance(bool enabled, bool isHovered, bool pressed)
{
    // The 1.0 and 0.0 are doubles on purpose: they select the other overload, where a bool would
    // call this one again without end.
    return appearance(enabled, isHovered ? 1.0 : 0.0, pressed);
}

PickerOptionCardAppearance appearance(bool enabled, double hoverProgress, bool pressed)
{
    if (!enabled)
        return {0.06, 0.2, 1};
    // Pressed outranks hover, whatever the progress, and is the one look that shrinks the card.
    if (pressed)
        return {0.24, 0.7, 0.985};
    const PickerOptionCardAppearance rest{0.14, 0.45, 1};
    const PickerOptionCardAppearance hover{0.22, 0.7, 1};
    const double t = std::clamp(hoverProgress, 0.0, 1.0);
    // The ends are returned as they stand, because mixing could leave a rounding error and the
    // looks are compared with ==.
    if (t == 0)
        return rest;
    if (t == 1)
        return hover;
    // Halfway, at t = 0.5, the fill is 0.14 + 0.08 * 0.5 = 0.18 and the stroke 0.45 + 0.25 * 0.5 =
    // 0.575.
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {
        mix(rest.fillOpacity, hover.fillOpacity), mix(rest.strokeOpacity, hover.strokeOpacity), 1};
}

} // namespace PickerOptionCardStyle

PickerOptionCard::PickerOptionCard(const QString &title, const QString &subtitle, QWidget *parent)
    : QAbstractButton(parent)
    , title(title)
    , subtitle(subtitle)
    , hoverAnimation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    hoverAnimation->setDuration(int(PickerOptionCardStyle::hoverDuration.count()));
    hoverAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        hoverProgress = value.toDouble();
        update();
    });
}

void PickerOptionCard::setReservedCaptionLine(bool reserved)
{
    if (reserveLine == reserved)
        return;
    reserveLine = reserved;
    updateGeometry();
}

PickerOptionCardAppearance PickerOptionCard::currentAppearance() const
{
    return PickerOptionCardStyle::appearance(isEnabled(), hoverProgress, isDown());
}

QSize PickerOptionCard::sizeHint() const
{
    // With a title line of 17 and a subtitle line of 14 this is 28 + 17 + 4 + 14 = 63; a reserved
    // line adds 4 + 14 and makes it 81.
    int height
        = 2 * verticalPadding + lineHeight(titleFont()) + lineSpacing + lineHeight(subtitleFont());
    if (reserveLine)
        height += lineSpacing + lineHeight(subtitleFont());
    const int width = 2 * horizontalPadding
        + int(std::ceil(std::max(QFontMetricsF(titleFont()).horizontalAdvance(title),
            QFontMetricsF(subtitleFont()).horizontalAdvance(subtitle))));
    return {width, height};
}

QSize PickerOptionCard::minimumSizeHint() const
{
    // The width may shrink to the padding because paintEvent() elides both texts; the height may
    // not shrink.
    return {2 * horizontalPadding, sizeHint().height()};
}

void PickerOptionCard::setPointerInside(bool inside)
{
    pointerInside = inside;
    updateHover();
}

void PickerOptionCard::updateHover()
{
    // pointerInside is remembered even while the card is disabled, so a card enabled under a
    // resting pointer lights up without a new enter event.
    const bool next = PickerOptionCardStyle::hovered(pointerInside, isEnabled());
    if (next == hoveredState)
        return;
    hoveredState = next;
    hoverAnimation->stop();
    // Starts from where the last animation stood, so a pointer that leaves at 0.4 fades from 0.4
    // to 0 without a jump.
    hoverAnimation->setStartValue(hoverProgress);
    hoverAnimation->setEndValue(next ? 1.0 : 0.0);
    hoverAnimation->start();
}

void PickerOptionCard::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setPointerInside(true);
}

void PickerOptionCard::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setPointerInside(false);
}

void PickerOptionCard::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        updateHover();
}

void PickerOptionCard::hideEvent(QHideEvent *event)
{
    // A card shown again starts at rest, wherever the pointer was when it went.
    QAbstractButton::hideEvent(event);
    pointerInside = false;
    hoveredState = false;
    // Stopped before the reset, since a later tick would overwrite the zero. updateHover() is not
    // used here because it would animate the way back.
    hoverAnimation->stop();
    hoverProgress = 0;
}

void PickerOptionCard::paintEvent(QPaintEvent *)
{
    const PickerOptionCardAppearance look = currentAppearance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Moving the centre to the origin and back makes the scale act about the centre; the text
    // drawn below shrinks with the card.
    painter.translate(centre);
    painter.scale(look.scale, look.scale);
    painter.translate(-centre);

    const QColor accent = ViewColors::color(NamedColor::accent);
    // A pen draws half its width on each side of the path, so an inset of 1.5 / 2 = 0.75 keeps the
    // whole stroke inside the widget.
    const double inset = PickerOptionCardStyle::strokeWidth / 2;
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(
        shape, PickerOptionCardStyle::cornerRadius, PickerOptionCardStyle::cornerRadius);
    painter.fillPath(path, ViewColors::withOpacity(accent, look.fillOpacity));
    painter.setPen(QPen(
        ViewColors::withOpacity(accent, look.strokeOpacity), PickerOptionCardStyle::strokeWidth));
    painter.drawPath(path);

    const QRectF text = QRectF(rect()).adjusted(
        horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QFont tf = titleFont();
    const QFont sf = subtitleFont();
    const QFontMetricsF tm(tf);
    const QFontMetricsF sm(sf);
    painter.setFont(tf);
    painter.setPen(ViewColors::color(NamedColor::primary));
    painter.drawText(QRectF(text.left(), text.top(), text.width(), tm.height()),
        Qt::AlignLeft | Qt::AlignVCenter, tm.elidedText(title, Qt::ElideRight, text.width()));
    painter.setFont(sf);
    painter.setPen(ViewColors::color(NamedColor::secondary));
    // Uses the rounded line height, as sizeHint() does. Text is laid out from the top, so a
    // reserved line stays free below the subtitle.
    const double subtitleTop = text.top() + lineHeight(tf) + lineSpacing;
    painter.drawText(QRectF(text.left(), subtitleTop, text.width(), sm.height()),
        Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(subtitle, Qt::ElideRight, text.width()));
}
