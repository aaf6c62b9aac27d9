/*
 * Checks the named colours in the dark and light appearances, how an opacity is applied to a
 * colour, and the palette built from those colours. Grey levels are compared with fixed numbers,
 * while label tiers are compared with one another and with the background. The palette test ties
 * the widgets' palette roles back to the same named colours.
 */
#include "app/AppAppearance.h"
#include "views/style/ViewColors.h"

#include <gtest/gtest.h>

namespace {

// The level runs from 0 to 1 and stands for red, green and blue alike.
struct GreyCase {
    NamedColor name;
    Appearance appearance;
    double level;
};

TEST(ViewColors, ChromeGreysFollowTheAppearance)
{
    // The search fill is a grey darkened by 8 %.
    const GreyCase cases[] = {
        {NamedColor::windowBackground, Appearance::dark, 0.18},
        {NamedColor::windowBackground, Appearance::light, 0.98},
        {NamedColor::searchFieldFill, Appearance::dark, 0.118 * 0.92},
        {NamedColor::searchFieldFill, Appearance::light, 0.92},
        {NamedColor::textBackground, Appearance::dark, 0x1e / 255.0},
        {NamedColor::textBackground, Appearance::light, 1.0},
    };
    // In the dark search field, 0.118 × 0.92 comes to about 0.109; in the light one, full white ×
    // 0.92 gives 0.92.
    for (const auto &c : cases) {
        const QColor color = ViewColors::color(c.name, c.appearance);
        SCOPED_TRACE(testing::Message()
            << int(c.name) << (c.appearance == Appearance::dark ? " dark" : " light"));
        // The tolerance is one step of an 8-bit channel. The channel comparisons below are exact,
        // since a difference of one step would already tint the grey.
        EXPECT_NEAR(color.redF(), c.level, 1.0 / 255);
        EXPECT_EQ(color.red(), color.green());
        EXPECT_EQ(color.green(), color.blue());
        EXPECT_EQ(color.alpha(), 255);
    }
}

TEST(ViewColors, LabelTiersFadeInOrderAndContrastWithTheirBackground)
{
    for (const auto appearance : {Appearance::dark, Appearance::light}) {
        const NamedColor tiers[] = {NamedColor::primary, NamedColor::secondary,
            NamedColor::tertiary, NamedColor::quaternary};
        // The comparison is strict, so two neighbouring tiers with the same alpha fail.
        for (std::size_t i = 1; i < std::size(tiers); ++i)
            EXPECT_LT(ViewColors::color(tiers[i], appearance).alphaF(),
                ViewColors::color(tiers[i - 1], appearance).alphaF());
        // Lightness runs from 0 to 255 and ignores alpha. A gap above 200 therefore holds for the
        // colour behind the fading, light on dark or dark on light.
        const int background
            = ViewColors::color(NamedColor::textBackground, appearance).lightness();
        for (const auto tier : tiers)
            EXPECT_GT(std::abs(ViewColors::color(tier, appearance).lightness() - background), 200)
                << int(tier);
    }
}

TEST(ViewColors, EveryNameHasAValidColourInBothAppearances)
{
    for (const auto name : allNamedColors) {
        for (const auto appearance : {Appearance::dark, Appearance::light}) {
            const QColor color = ViewColors::color(name, appearance);
            EXPECT_TRUE(color.isValid()) << int(name);
            // QColor counts magenta as valid, so it needs a check of its own.
            EXPECT_NE(color, QColor(Qt::magenta)) << int(name);
        }
    }
}

TEST(ViewColors, OpacityMultipliesTheAlphaAndStaysInRange)
{
    // The opacity multiplies the alpha the colour already has, 0.85 × 0.5 = 0.425, and the result
    // is held between 0 and 1: 1.7 gives 1 and -0.2 gives 0.
    const struct {
        QColor color;
        double opacity;
        double alpha;
    } cases[] = {
        {QColor(255, 255, 255), 0.5, 0.5},
        {QColor::fromRgbF(1, 1, 1, 0.85f), 0.5, 0.425},
        {QColor(10, 20, 30), 1.7, 1.0},
        {QColor(10, 20, 30), -0.2, 0.0},
    };
    for (const auto &c : cases) {
        const QColor faded = ViewColors::withOpacity(c.color, c.opacity);
        EXPECT_NEAR(faded.alphaF(), c.alpha, 1e-3);
        // QColor::rgb() leaves the alpha out, so this compares the three colour channels alone.
        EXPECT_EQ(faded.rgb(), c.color.rgb());
    }
    // Asking for a colour with an opacity must equal fading it afterwards, so callers may use
    // either form.
    EXPECT_EQ(ViewColors::color(NamedColor::accent, 0.55),
        ViewColors::withOpacity(ViewColors::color(NamedColor::accent), 0.55));
}

TEST(ViewColors, ThePaletteDrawsWithTheNamedColours)
{
    // The roles are compared with colours looked up without an appearance, so the test needs that
    // lookup to give the dark values.
    const QPalette palette = ViewColors::darkPalette();
    EXPECT_EQ(palette.color(QPalette::Window), ViewColors::color(NamedColor::windowBackground));
    EXPECT_EQ(palette.color(QPalette::Base), ViewColors::color(NamedColor::textBackground));
    EXPECT_EQ(palette.color(QPalette::Text), ViewColors::color(NamedColor::text));
    EXPECT_EQ(
        palette.color(QPalette::PlaceholderText), ViewColors::color(NamedColor::placeholderText));
    // The application's palette and the views' palette must stay equal, or standard widgets would
    // drift from the custom drawn ones.
    EXPECT_EQ(AppAppearance::darkPalette(), palette);
}

} // namespace
