/*
 * Implements the top bar's buttons in three layers: style functions turn a control state into
 * opacities, scale and glow, a label measures and paints an icon with text, and TopBarButton joins
 * the two. Its subclasses supply the appearance, padding and fixed width. Events that change the
 * state lead to refreshLook(), which updates the glow and schedules a repaint, and paintEvent()
 * asks for the appearance again.
 */
#include "views/style/TopBarButtonStyles.h"

#include "views/style/Glow.h"
#include "views/style/Icons.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

QRectF TopBarMetrics::scaledAboutCentre(const QRectF &rect, qreal scale)
{
    // The centre stays where it is: a rect of 100 by 20 at the origin, scaled by 0.9, becomes 90
    // by 18 at (5, 1).
    const QSizeF size = rect.size() * scale;
    return QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

TopBarButtonAppearance TopBarUtilityPillButtonStyle::appearance(TopBarControlState state)
{
    TopBarButtonAppearance a;
    a.labelOpacity = state.hovered ? 0.92 : 0.58;
    // A press outranks hovering for the fill, while the label's opacity depends on hovering alone.
    a.fillOpacity = state.pressed ? 0.12 : state.hovered ? 0.1 : 0.08;
    a.glows = state.hovered;
    a.scale = state.pressed ? TopBarMetrics::pressedScale : 1.0;
    return a;
}

TopBarButtonAppearance TopBarSessionActionButtonStyle::appearance(TopBarControlState state)
{
    TopBarButtonAppearance a;
    // A disabled button returns early, so neither hovering nor a press affects its look, and glow
    // and scale keep their defaults.
    if (!state.enabled) {
        a.labelOpacity = 0.26;
        a.fillOpacity = 0.04;
        return a;
    }
    // A pressed button's label is dimmer than a hovered one's but brighter than at rest. The fill
    // ignores hovering.
    a.labelOpacity = state.pressed ? 0.88 : state.hovered ? 0.96 : 0.74;
    a.fillOpacity = state.pressed ? 0.22 : 0.16;
    a.glows = state.hovered;
    a.scale = state.pressed ? TopBarMetrics::pressedScale : 1.0;
    return a;
}

qreal TopBarSessionActionButtonStyle::horizontalPadding(bool square)
{
    return square ? 0 : TopBarMetrics::horizontalPadding;
}

qreal TopBarButtonLabel::width() const
{
    const bool hasIcon = !iconName.isEmpty();
    const qreal textWidth = text.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(text);
    // Spacing counts only between an icon and a text: an icon of 12, a spacing of 4 and a text of
    // 30 make 46, while the icon alone makes 12.
    return (hasIcon ? iconSize.width() : 0) + textWidth
        + (hasIcon && !text.isEmpty() ? spacing : 0);
}

void TopBarButtonLabel::paint(QPainter &painter, const QRectF &rect, const QColor &color) const
{
    // Icon and text are centred as one block, using the same width() that the size hint is built
    // from.
    qreal x = rect.center().x() - width() / 2;
    if (!iconName.isEmpty()) {
        // The icon is moved to whole coordinates to keep its edges sharp. The text's position is
        // still counted from the unrounded x, so the rounding doesn't shift it.
        const QRectF iconRect(
            QPointF(std::round(x), std::round(rect.center().y() - iconSize.height() / 2)),
            iconSize);
        IconCache::shared().paint(painter, iconRect, iconName, color);
        x += iconSize.width() + spacing;
    }
    if (!text.isEmpty()) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
}

// The look isn't computed here: appearance() is overridden in the subclasses, and a base
// constructor can't reach those overrides.
TopBarButton::TopBarButton(QWidget *parent)
    : QAbstractButton(parent)
    , buttonTint(ViewColors::color(NamedColor::primary))
    , glow(new ControlGlow(this))
{
    buttonLabel.font = TextStyles::font(TextStyle::caption, FontWeight::semibold);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    // QAbstractButton repaints itself on a press, but the glow has to be told about the new scale
    // and state.
    connect(this, &QAbstractButton::pressed, this, &TopBarButton::refreshLook);
    connect(this, &QAbstractButton::released, this, &TopBarButton::refreshLook);
}

void TopBarButton::setLabel(TopBarButtonLabel label)
{
    // The whole label is replaced, including the font set in the constructor, so the font that
    // `label` carries is the one used from now on.
    buttonLabel = std::move(label);
    updateGeometry();
    update();
}

void TopBarButton::setTint(const QColor &tint)
{
    if (tint == buttonTint)
        return;
    buttonTint = tint;
    refreshLook();
}

TopBarControlState TopBarButton::state() const
{
    return {hovered, isDown(), isEnabled()};
}

bool TopBarButton::glowShown() const
{
    return glow->isShown();
}

QSize TopBarButton::sizeHint() const
{
    // A fixed width replaces both the padding and the label's measured width.
    const qreal width
        = fixedWidth().value_or(2 * horizontalPadding() + std::ceil(buttonLabel.width()));
    return QSize(int(std::ceil(width)), int(TopBarMetrics::height));
}

void TopBarButton::refreshLook()
{
    const TopBarButtonAppearance a = appearance(state());
    // The painter's transform in paintEvent() doesn't reach the glow, so its outline is scaled
    // here. An empty colour stands for no glow.
    glow->set(a.glows ? std::optional(buttonTint) : std::nullopt,
        TopBarMetrics::scaledAboutCentre(QRectF(rect()), a.scale), TopBarMetrics::cornerRadius);
    update();
}

void TopBarButton::paintEvent(QPaintEvent *)
{
    const TopBarButtonAppearance a = appearance(state());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    // The painter is scaled before anything is drawn, so the fill and the label shrink together
    // and both use unscaled bounds.
    if (a.scale != 1.0) {
        painter.translate(bounds.center());
        painter.scale(a.scale, a.scale);
        painter.translate(-bounds.center());
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(ViewColors::withOpacity(buttonTint, a.fillOpacity));
    painter.drawRoundedRect(bounds, TopBarMetrics::cornerRadius, TopBarMetrics::cornerRadius);
    const qreal padding = horizontalPadding();
    buttonLabel.paint(painter, bounds.adjusted(padding, 0, -padding, 0),
        ViewColors::withOpacity(buttonTint, a.labelOpacity));
}

void TopBarButton::enterEvent(QEnterEvent *event)
{
    hovered = true;
    refreshLook();
    QAbstractButton::enterEvent(event);
}

void TopBarButton::leaveEvent(QEvent *event)
{
    hovered = false;
    refreshLook();
    QAbstractButton::leaveEvent(event);
}

void TopBarButton::changeEvent(QEvent *event)
{
    // Enabling or disabling needs no pointer event, so the look has to be refreshed from here.
    if (event->type() == QEvent::EnabledChange)
        refreshLook();
    QAbstractButton::changeEvent(event);
}

void TopBarButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // The glow's outline follows the button's rect, which has just changed.
    refreshLook();
}

TopBarUtilityPillButton::TopBarUtilityPillButton(QWidget *parent)
    : TopBarButton(parent)
{
}

TopBarButtonAppearance TopBarUtilityPillButton::appearance(TopBarControlState state) const
{
    return TopBarUtilityPillButtonStyle::appearance(state);
}

TopBarSessionActionButton::TopBarSessionActionButton(QWidget *parent)
    : TopBarButton(parent)
{
}

void TopBarSessionActionButton::setSquare(bool isSquare)
{
    if (square == isSquare)
        return;
    square = isSquare;
    // Being square changes the padding as well as the width, so the layout must ask for the size
    // again.
    updateGeometry();
    update();
}

TopBarButtonAppearance TopBarSessionActionButton::appearance(TopBarControlState state) const
{
    return TopBarSessionActionButtonStyle::appearance(state);
}

qreal TopBarSessionActionButton::horizontalPadding() const
{
    return TopBarSessionActionButtonStyle::horizontalPadding(square);
}

std::optional<qreal> TopBarSessionActionButton::fixedWidth() const
{
    // A square button is as wide as it is high, whatever its label measures. Its padding is 0,
    // which leaves the label the full width.
    return square ? std::optional(TopBarMetrics::height) : std::nullopt;
}
