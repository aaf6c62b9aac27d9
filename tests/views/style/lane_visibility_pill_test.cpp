/*
 * Checks the lane visibility pill as a style function and as a widget. The style is a table over
 * visible and hovered, with every row run both pressed and not, which shows that a press changes
 * the scale alone. The widget is sent its mouse, enter and leave events directly, so no real
 * pointer is needed.
 */
#include "views/style/LaneVisibilityPillChrome.h"

#include "model/LaneColor.h"
#include "views/style/ViewColors.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(LaneVisibilityPill, VisibleInTheLanesColoursHiddenGreyed)
{
    // Off-preset colour: the tokens come from the nearest preset, the glow from the colour itself.
    const QString hex = QStringLiteral("#3A7BD0");
    const LaneColorTokens &t = LaneColorTokens::forLaneColor(hex, LaneColorScheme::Dark);
    struct Case {
        bool visible;
        bool hovered;
        QColor foreground;
        QColor fill;
    };
    // Hovering strengthens the fill of a visible pill, while a hidden one keeps its greyed fill at
    // a slightly higher opacity, 0.42 instead of 0.35.
    const Case cases[] = {
        {true, false, t.foreground, t.background},
        {true, true, t.foreground, t.backgroundStrong},
        {false, false, t.foregroundMuted, ViewColors::withOpacity(t.disabled, 0.35)},
        {false, true, ViewColors::withOpacity(t.foreground, 0.82),
            ViewColors::withOpacity(t.disabled, 0.42)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.visible ? "visible" : "hidden") + (c.hovered ? " hovered" : ""));
        for (const bool pressed : {false, true}) {
            const auto a = LaneVisibilityPillStyle::appearance(hex, c.visible, c.hovered, pressed);
            EXPECT_EQ(a.foreground, c.foreground);
            EXPECT_EQ(a.fill, c.fill);
            // Hover alone decides the glow, so a hidden pill glows too.
            EXPECT_EQ(a.glow, c.hovered ? std::optional(colorFromHex(hex)) : std::nullopt);
            EXPECT_DOUBLE_EQ(a.scale, pressed ? 0.98 : 1.0);
        }
    }
}

TEST(LaneVisibilityPill, LeavesPressesToItsStripAndGlowsWhileHovered)
{
    QWidget strip;
    auto *pill = new LaneVisibilityPillChrome(&strip);
    pill->setLaneHex(QStringLiteral("#FF6B6B"));
    pill->setText(QStringLiteral("ERRORS"));
    EXPECT_EQ(pill->sizeHint().height(), 22);
    pill->setGeometry(QRect(QPoint(0, 0), pill->sizeHint()));
    strip.show();

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pill, &press);
    // A QMouseEvent starts out accepted, so false means that the pill ignored it and Qt could pass
    // the press on to the strip.
    EXPECT_FALSE(press.isAccepted());

    EXPECT_FALSE(pill->glowShown());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(pill, &enter);
    EXPECT_TRUE(pill->glowShown());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(pill, &leave);
    EXPECT_FALSE(pill->glowShown());
}

} // namespace
