/*
 * Draws a lane's pill from four pieces of state: the lane's colour, whether the lane is visible,
 * and whether the pill is pressed or hovered. A change to one of them goes through refreshLook(),
 * which passes the glow its colour and outline and schedules a repaint. paintEvent() then works
 * the look out again from the same state, so no stored look can go stale. The text stands apart
 * from this path: it affects the size and the painting but not the glow.
 */
#include "views/style/LaneVisibilityPillChrome.h"

#include "model/LaneColor.h"
#include "views/style/Glow.h"
#include "views/style/TextStyles.h"
#include "views/style/TopBarButtonStyles.h"
#include "views/style/ViewColors.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

QFont pillFont()
{
    return TextStyles::font(TextStyle::caption, FontWeight::semibold);
}

} // namespace

LaneVisibilityPillAppearance LaneVisibilityPillStyle::appearance(
    const QString &laneHex, bool isVisible, bool isHovered, bool isPressed, LaneColorScheme scheme)
{
    const LaneColorTokens &tokens = LaneColorTokens::forLaneColor(laneHex, scheme);
    LaneVisibilityPillAppearance a;
    if (isVisible) {
        a.foreground = tokens.foreground;
        a.fill = isHovered ? tokens.backgroundStrong : tokens.background;
    } else {
        a.foreground
            = isHovered ? ViewColors::withOpacity(tokens.foreground, 0.82) : tokens.foregroundMuted;
        a.fill = ViewColors::withOpacity(tokens.disabled, isHovered ? 0.42 : 0.35);
    }
    // The glow takes the stored colour itself, while text and fill come from the tokens chosen for
    // it. A hidden lane's pill glows on hover too.
    if (isHovered)
        a.glow = colorFromHex(laneHex);
    a.scale = isPressed ? TopBarMetrics::pressedScale : 1.0;
    return a;
}

LaneVisibilityPillChrome::LaneVisibilityPillChrome(QWidget *parent)
    : QWidget(parent)
    , glow(new ControlGlow(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LaneVisibilityPillChrome::setLaneHex(const QString &hex)
{
    if (laneHex == hex)
        return;
    laneHex = hex;
    refreshLook();
}

void LaneVisibilityPillChrome::setLaneVisible(bool isVisible)
{
    if (laneVisible == isVisible)
        return;
    laneVisible = isVisible;
    refreshLook();
}

void LaneVisibilityPillChrome::setPressed(bool isPressed)
{
    if (pressed == isPressed)
        return;
    pressed = isPressed;
    refreshLook();
}

void LaneVisibilityPillChrome::setText(const QString &text)
{
    if (content == text)
        return;
    content = text;
    setAccessibleName(text);
    // The size hint is measured from the text, so the layout has to ask for it again. If the pill
    // is then resized, resizeEvent() refits the glow.
    updateGeometry();
    update();
}

bool LaneVisibilityPillChrome::glowShown() const
{
    return glow->isShown();
}

void LaneVisibilityPillChrome::setGlowHost(std::function<QWidget *()> resolver)
{
    glow->setHost(std::move(resolver));
}

LaneVisibilityPillAppearance LaneVisibilityPillChrome::appearance() const
{
    // No scheme is passed, so the tokens are those of the default dark scheme.
    return LaneVisibilityPillStyle::appearance(laneHex, laneVisible, hovered, pressed);
}

QSize LaneVisibilityPillChrome::sizeHint() const
{
    // The text width is rounded up before the padding is added: a text of 41.3 takes 42.
    const qreal width = 2 * TopBarMetrics::horizontalPadding
        + std::ceil(QFontMetricsF(pillFont()).horizontalAdvance(content));
    return QSize(int(width), int(TopBarMetrics::height));
}

void LaneVisibilityPillChrome::refreshLook()
{
    const LaneVisibilityPillAppearance a = appearance();
    // The glow gets the outline already scaled, so it shrinks together with the pressed pill.
    glow->set(a.glow, TopBarMetrics::scaledAboutCentre(QRectF(rect()), a.scale),
        TopBarMetrics::cornerRadius);
    update();
}

void LaneVisibilityPillChrome::paintEvent(QPaintEvent *)
{
    const LaneVisibilityPillAppearance a = appearance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = TopBarMetrics::scaledAboutCentre(QRectF(rect()), a.scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(a.fill);
    painter.drawRoundedRect(bounds, TopBarMetrics::cornerRadius, TopBarMetrics::cornerRadius);
    // The fill was drawn in bounds that are already scaled, so the painter is scaled only from
    // here on, for the text. Scaling earlier would shrink the fill twice.
    if (a.scale != 1.0) {
        painter.translate(bounds.center());
        painter.scale(a.scale, a.scale);
        painter.translate(-bounds.center());
    }
    painter.setFont(pillFont());
    painter.setPen(a.foreground);
    const QFontMetricsF metrics(pillFont());
    const QRectF textRect = QRectF(rect()).adjusted(
        TopBarMetrics::horizontalPadding, 0, -TopBarMetrics::horizontalPadding, 0);
    // Eliding is measured in unscaled coordinates, so a press doesn't move the point where the
    // text is cut. The half pixel absorbs rounding: in a width of 42 a text of 42.3 stays whole,
    // and one of 42.6 is elided.
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
        metrics.elidedText(content, Qt::ElideRight, textRect.width() + 0.5));
}

void LaneVisibilityPillChrome::enterEvent(QEnterEvent *event)
{
    hovered = true;
    refreshLook();
    QWidget::enterEvent(event);
}

void LaneVisibilityPillChrome::leaveEvent(QEvent *event)
{
    hovered = false;
    refreshLook();
    QWidget::leaveEvent(event);
}

void LaneVisibilityPillChrome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The glow's outline is derived from rect(), so it has to be set again for the new size.
    refreshLook();
}
