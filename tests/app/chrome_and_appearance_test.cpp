/*
 * Checks the window grey, the dark palette and the tooltip delay against the live QApplication.
 * Palette and style belong to the whole process, so the tests that change them first create an
 * AppearanceGuard, whose destructor puts both back even when an assertion returns early. Palette
 * tests compare a configured window with the grey expected for dark or light, while style tests
 * look at the QuillmereStyle installed over a base style. Readability is measured by computing
 * contrast ratios from the palette's colours.
 */
#include "app/AppAppearance.h"
#include "views/style/LaneChrome.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Restores the application's palette and style however a test leaves them.
struct AppearanceGuard {
    QPalette palette = QApplication::palette();
    // Keeps the name rather than the pointer, because QApplication deletes the old style when
    // another one is set.
    QString styleName = QApplication::style()->name();
    ~AppearanceGuard()
    {
        // The style goes first, since switching styles can reset the application palette; the
        // saved palette then has the last word.
        QApplication::setStyle(styleName);
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
    }
};

TEST(LaneChrome, GreyIsOpaqueAndFollowsTheAppearance)
{
    for (const auto &[dark, level] : {std::pair{true, 0.18}, std::pair{false, 0.98}}) {
        const QColor grey = LaneChrome::chromeGrey(dark);
        // QColor stores channels in 16 bits, so 0.18 comes back rounded to a step of about
        // 0.000015; the tolerance absorbs that.
        EXPECT_NEAR(grey.redF(), level, 1e-4);
        EXPECT_EQ(grey.red(), grey.green());
        EXPECT_EQ(grey.green(), grey.blue());
        EXPECT_EQ(grey.alpha(), 255);
    }
}

TEST(LaneChrome, ConfiguringTwiceChangesNothing)
{
    AppearanceGuard guard;
    QApplication::setPalette(AppAppearance::darkPalette());
    QWidget window;
    LaneChrome::configureWindow(&window);
    const QPalette first = window.palette();
    LaneChrome::configureWindow(&window);
    EXPECT_TRUE(window.autoFillBackground());
    EXPECT_EQ(window.palette(), first);
    EXPECT_EQ(window.palette().color(QPalette::Window), LaneChrome::chromeGrey(true));
    // The window has no other children, so a second call that attached its helper again would make
    // this 2.
    EXPECT_EQ(window.findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST(LaneChrome, IsAppliedAgainWhenThePaletteChanges)
{
    AppearanceGuard guard;
    QApplication::setPalette(AppAppearance::darkPalette());
    QWidget window;
    LaneChrome::configureWindow(&window);

    QPalette other = window.palette();
    other.setColor(QPalette::Window, Qt::red);
    // Setting a widget's own palette sends its change event synchronously, so the grey must be
    // back by the next line without running the event loop.
    window.setPalette(other);
    EXPECT_EQ(window.palette().color(QPalette::Window), LaneChrome::chromeGrey(true));

    // A light application palette gives the light grey.
    QPalette light(QColor(0xf0, 0xf0, 0xf0));
    light.setColor(QPalette::WindowText, Qt::black);
    QApplication::setPalette(light);
    QCoreApplication::processEvents(); // the change reaches widgets as a posted event
    EXPECT_EQ(window.palette().color(QPalette::Window), LaneChrome::chromeGrey(false));
}

// Relative luminance as WCAG defines it: each channel is made linear, then weighted. The weights
// add up to 1, so a grey has the luminance of its one channel value: 0.18 gives about 0.027.
double luminance(const QColor &c)
{
    const auto channel
        = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the arguments does not matter, as the lighter colour always goes on top. White on
// the 0.18 grey gives 1.05 / 0.077, about 13.6; equal colours give 1.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(AppAppearance, DarkPaletteIsDarkAndReadable)
{
    const QPalette p = AppAppearance::darkPalette();
    struct Pair {
        QPalette::ColorRole foreground, background;
    };
    for (const Pair pair : {Pair{QPalette::WindowText, QPalette::Window},
             Pair{QPalette::Text, QPalette::Base}, Pair{QPalette::ButtonText, QPalette::Button},
             Pair{QPalette::ToolTipText, QPalette::ToolTipBase},
             Pair{QPalette::HighlightedText, QPalette::Highlight}}) {
        SCOPED_TRACE(int(pair.foreground));
        EXPECT_GE(contrast(p.color(QPalette::Active, pair.foreground),
                      p.color(QPalette::Active, pair.background)),
            4.0);
    }
    // On a dark background, dimmer text is the less prominent one, so disabled text must have the
    // lower luminance.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        EXPECT_LT(luminance(p.color(QPalette::Disabled, role)),
            luminance(p.color(QPalette::Active, role)))
            << int(role);
    }
    // lightness() runs from 0 to 255, so 80 is a little under a third; the 0.18 grey comes out
    // near 46.
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        EXPECT_LT(p.color(role).lightness(), 80) << int(role);
    EXPECT_EQ(p.color(QPalette::Window), LaneChrome::chromeGrey(true));
}

TEST(AppAppearance, FusionDarkWithTheToolTipDelay)
{
    AppearanceGuard guard;
    QApplication *app = qApp;
    QApplication::setStyle(QStringLiteral("Windows"));
    // Has to be read before the dark appearance replaces this style, as it is the value that must
    // survive the replacement.
    const int platformDelay = QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);

    AppAppearance::applyDarkAppearance(*app);
    auto *style = qobject_cast<QuillmereStyle *>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_TRUE(LaneChrome::applicationIsDark());
    EXPECT_EQ(style->styleHint(QStyle::SH_ToolTip_WakeUpDelay), platformDelay);

    AppAppearance::setInitialToolTipDelay(*app, AppAppearance::initialToolTipDelay);
    // The same pointer means the delay was changed on the installed style instead of wrapping it
    // in another layer.
    EXPECT_EQ(QApplication::style(), style);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 350);
    // Other hints are Fusion's own.
    EXPECT_EQ(style->styleHint(QStyle::SH_ToolTip_FallAsleepDelay),
        style->baseStyle()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay));
}

TEST(AppAppearance, ToolTipDelayAlsoWrapsAForeignStyle)
{
    AppearanceGuard guard;
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Plain Fusion is not a QuillmereStyle, so there is nothing to update in place and a wrapper
    // has to be installed first.
    AppAppearance::setInitialToolTipDelay(*qApp, std::chrono::milliseconds(350));
    ASSERT_NE(qobject_cast<QuillmereStyle *>(QApplication::style()), nullptr);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 350);
}

} // namespace
