/*
 * Checks how a lane header's state, colours and glow follow from their inputs. The state and look
 * functions are plain mappings from values to values, so tables of cases cover them without a
 * widget. The pulse glow is tested twice, as a function of elapsed time and as a driver running on
 * a ManualScheduler, where time passes only through advance. The last test works on a real button
 * and its clicks.
 */
#include "views/grid/LaneColumnHeader.h"

#include "support/ManualScheduler.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(LaneHeaderState, FollowsEditingTheSourceAndTheLane)
{
    struct Case {
        const char *what;
        // After the title the flags are editing, archive, followed and paused, in that order.
        LaneHeaderInputs in;
        bool showsPause;
        const char *pauseSymbol;
        const char *pauseHelp;
        bool followVisible;
        bool followEngaged;
        const char *followHelp;
        double line;
    };
    // Holds an ampersand and tags so that the accessible name shows the title is passed on as it
    // is, neither escaped nor stripped.
    const QString t = QStringLiteral("Net & <b>IO</b>");
    // Symbol and help text follow the paused flag even where the pause button is not shown, as in
    // the archive row. An archive never counts as following, though its flag is set, while editing
    // a followed lane only hides the follow button and leaves it engaged.
    const Case cases[] = {
        {"live, running", {t, false, false, false, false}, true, "pause.fill", "Pause lane", true,
            false, "Follow mode", 0},
        {"live, paused", {t, false, false, false, true}, true, "play.fill", "Resume lane", true,
            false, "Follow mode", 0},
        {"live, followed", {t, false, false, true, false}, true, "pause.fill", "Pause lane", true,
            true, "Stop Follow mode", 0},
        {"archive, followed", {t, false, true, true, true}, false, "play.fill", "Resume lane", true,
            false, "Follow mode", 0},
        {"live, editing", {t, true, false, true, false}, false, "pause.fill", "Pause lane", false,
            true, "Stop Follow mode", 0.55},
        {"archive, editing", {t, true, true, false, false}, false, "pause.fill", "Pause lane",
            false, false, "Follow mode", 0.55},
    };
    for (const Case &c : cases) {
        const LaneHeaderState s = laneHeaderState(c.in);
        EXPECT_EQ(s.showsPause, c.showsPause) << c.what;
        EXPECT_EQ(s.pauseSymbol, QString::fromLatin1(c.pauseSymbol)) << c.what;
        EXPECT_EQ(s.pauseHelp, QString::fromLatin1(c.pauseHelp)) << c.what;
        EXPECT_EQ(s.followVisible, c.followVisible) << c.what;
        EXPECT_EQ(s.followEngaged, c.followEngaged) << c.what;
        EXPECT_EQ(s.followHelp, QString::fromLatin1(c.followHelp)) << c.what;
        EXPECT_EQ(s.accentLineOpacity, c.line) << c.what;
        EXPECT_EQ(s.strongBackground, c.in.editing) << c.what;
        EXPECT_EQ(s.titleHelp, c.in.editing ? "Done editing lane" : "Edit lane") << c.what;
        EXPECT_EQ(s.titleAccessibleName,
            c.in.editing ? "Done editing Net & <b>IO</b> lane" : "Edit Net & <b>IO</b> lane")
            << c.what;
    }
}

LaneColorTokens sampleTokens()
{
    return LaneColorTokens(
        LaneColorPreset::Teal, laneColorHex(LaneColorPreset::Teal), LaneColorScheme::Dark);
}

TEST(LaneHeaderLooks, TitlePillShowsItsBackgroundWheneverTheAffordanceShows)
{
    const LaneColorTokens tokens = sampleTokens();
    struct Case {
        bool editing, affordance, hovered;
        double background, glow, affordanceOpacity;
        bool hoverColour;
    };
    // The background depends on the affordance alone and the glow on the hover alone. The last row
    // has the same numbers as the second: editing changes only the checkmark.
    const Case cases[] = {
        {false, false, false, 0, 0, 0, false},
        // Pointer over the header elsewhere: the affordance and the pill show, no glow.
        {false, true, false, 0.08, 0, 1, false},
        {false, true, true, 0.08, 0.32, 1, true},
        {true, true, false, 0.08, 0, 1, false},
    };
    for (const Case &c : cases) {
        const LaneTitleButtonLook look
            = laneTitleButtonLook(tokens, c.editing, c.affordance, c.hovered);
        EXPECT_EQ(look.backgroundOpacity, c.background);
        EXPECT_EQ(look.glowOpacity, c.glow);
        EXPECT_EQ(look.affordanceOpacity, c.affordanceOpacity);
        EXPECT_EQ(look.title, c.hoverColour ? tokens.accentHover : tokens.foreground);
        EXPECT_EQ(look.checkmark, c.editing);
        EXPECT_EQ(look.affordance, QColor(Qt::white));
        EXPECT_EQ(look.dot, tokens.accent);
    }
    // The tokens are still those of the dark scheme, so the change from white to the foreground
    // colour comes from the appearance argument.
    const LaneTitleButtonLook light
        = laneTitleButtonLook(tokens, false, true, false, Appearance::light);
    EXPECT_EQ(light.affordance, tokens.foreground);
}

TEST(LaneHeaderLooks, IconButtonActiveWhenHoveredOrGlowing)
{
    // Two colours that cannot be confused with each other, so a mix-up of tint and accent shows.
    const QColor tint(Qt::cyan);
    const QColor accent(Qt::magenta);
    const QColor primary = ViewColors::color(NamedColor::primary);
    struct Case {
        bool engaged, hovered;
        double glow;
        // The primary colour may have an alpha of its own, so the expected value is a factor on
        // it: with a primary alpha of 0.8, 0.55 would give 0.44. The -1 in engaged rows is a
        // filler that is not read.
        double symbolAlpha; // of the primary colour; engaged: the accent itself
        double fillAlpha;
        double glowOpacity;
        QColor glowColour;
    };
    // A full glow without a hover gives the same strengths as a hover, but the glow then takes the
    // primary colour instead of the tint.
    const Case cases[] = {
        {false, false, 0, 0.55, 0.06, 0, tint},
        {false, true, 0, 0.92, 0.1, 0.32, tint},
        {false, false, 1, 0.92, 0.1, 0.32, primary},
        {true, false, 0, -1, 0.22, 0, tint},
        {true, true, 0, -1, 0.28, 0.32, tint},
    };
    for (const Case &c : cases) {
        const LaneIconButtonLook look
            = laneIconButtonLook(c.engaged, c.hovered, c.glow, tint, accent);
        if (c.engaged) {
            EXPECT_EQ(look.symbol, accent);
            EXPECT_EQ(look.weight, FontWeight::semibold);
            EXPECT_NEAR(look.fill.alphaF(), c.fillAlpha, 0.01);
            // rgb() leaves the alpha out, so this compares the colour alone; the alpha is checked
            // apart.
            EXPECT_EQ(look.fill.rgb(), accent.rgb());
        } else {
            EXPECT_NEAR(look.symbol.alphaF(), primary.alphaF() * c.symbolAlpha, 0.01);
            EXPECT_EQ(look.weight, FontWeight::medium);
            EXPECT_NEAR(look.fill.alphaF(), primary.alphaF() * c.fillAlpha, 0.01);
        }
        EXPECT_NEAR(look.glowOpacity, c.glowOpacity, 1e-9);
        EXPECT_EQ(look.glow.rgb(), c.glowColour.rgb());
    }
}

TEST(LanePulseGlow, RisesForATenthThenFadesForASecond)
{
    struct Case {
        std::chrono::microseconds at;
        double low, high;
    };
    // Equal bounds demand an exact value: nothing before the pulse or from 1100ms on, and the full
    // level at 100ms. The fade is counted from the peak, so 600ms is (600 - 100) / 1000, half of
    // it.
    const Case cases[] = {
        {-1ms, 0, 0},
        {0ms, 0, 0},
        {50ms, 0.2, 0.3}, // ease-in: a quarter of the way at half time
        {100ms, 1, 1},
        {600ms, 0.2, 0.3}, // ease-out: three quarters gone at half time
        {1099ms, 0, 0.01},
        {1100ms, 0, 0},
        {5s, 0, 0},
    };
    for (const Case &c : cases) {
        const double level = LanePulseGlow::level(c.at);
        EXPECT_GE(level, c.low) << c.at.count();
        EXPECT_LE(level, c.high) << c.at.count();
    }
}

TEST(LanePulseGlowDriver, GlowsOnEachNewPulseButNotForThePulseItWasBuiltWith)
{
    ManualScheduler clock;
    LanePulseGlowDriver driver(clock);
    // The first value is only remembered as the starting point, and no timer is left waiting.
    driver.setPulse(3); // on screen after three pulses: nothing to show
    EXPECT_FALSE(driver.isRunning());
    EXPECT_EQ(clock.pendingCount(), 0u);

    driver.setPulse(4);
    EXPECT_TRUE(driver.isRunning());
    clock.advance(100ms);
    EXPECT_NEAR(driver.level(), 1.0, 0.05);
    // Now 600ms after the pulse, where the curve is near 0.25; the wide bounds leave room for the
    // step of the timer.
    clock.advance(500ms);
    EXPECT_GT(driver.level(), 0.0);
    EXPECT_LT(driver.level(), 0.5);

    // A new pulse mid-fade starts over.
    driver.setPulse(5);
    // The level drops to 0 within setPulse, before the clock moves.
    EXPECT_EQ(driver.level(), 0.0);
    clock.advance(100ms);
    EXPECT_NEAR(driver.level(), 1.0, 0.05);
    // Makes 1200ms since the pulse, past the end at 1100ms. The driver must also stop scheduling,
    // or an idle header would keep waking up.
    clock.advance(1100ms);
    EXPECT_EQ(driver.level(), 0.0);
    EXPECT_FALSE(driver.isRunning());
    EXPECT_EQ(clock.pendingCount(), 0u);

    // The same value again, or a value below 1, starts nothing.
    driver.setPulse(5);
    driver.setPulse(0);
    EXPECT_FALSE(driver.isRunning());
}

TEST(LaneHeaderIconButton, InvisibleKeepsItsPlaceAndTakesNoClicks)
{
    ManualScheduler clock;
    LaneHeaderIconButton button(clock);
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    button.resize(button.sizeHint());
    // The size hint stays at 22 by 22, so a layout keeps the gap and the neighbours do not move.
    button.setVisibleInPlace(false);
    EXPECT_EQ(button.sizeHint(), QSize(22, 22));
    EXPECT_TRUE(button.testAttribute(Qt::WA_TransparentForMouseEvents));
    // click() does not pass through mouse events, so the transparency attribute alone would not
    // stop it; the button has to refuse it as well.
    button.click();
    EXPECT_EQ(clicks, 0);
    button.setVisibleInPlace(true);
    button.click();
    EXPECT_EQ(clicks, 1);
}

} // namespace
