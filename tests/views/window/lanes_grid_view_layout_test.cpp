/*
 * Checks the lane grid's layout arithmetic as plain functions, with no widget built: heights,
 * widths and flags go in, and numbers, rectangles or an enum value come out. Nearly every test
 * runs a table of inputs and expected results and prints the failing input. Only the drawer resize
 * test carries a value from one row to the next, so there the order of the rows matters.
 */
#include "views/window/LanesGridViewLayout.h"

#include <gtest/gtest.h>

#include <optional>

namespace Layout = LanesGridViewLayout;

namespace {

TEST(LanesGridViewLayout, DrawerHeightFollowsAShrinkingWindowDownAndNeverGrowsBack)
{
    struct Step {
        double viewHeight;
        double stored;
        double shown;
    };
    // One window resized in turn; the stored height carries from step to step.
    const Step steps[] = {
        {1000, 220, 220},
        {300, 180, 180},
        {1000, 180, 180},
        // Below 200 the share of the height is under the minimum, and the minimum wins.
        {150, 120, 120},
        {100, 120, 120},
        {1000, 120, 120},
    };
    // The drawer starts at 220, which the first step leaves alone because a height of 1000 allows
    // up to 600.
    double stored = Layout::drawerInitialHeight;
    for (const Step &step : steps) {
        // The result is fed back in, so a height lost in a small window stays lost: at 300 the
        // limit is 300 * 0.6 = 180, and returning to 1000 still gives 180.
        stored = Layout::drawerStoredHeightAfterResize(step.viewHeight, stored);
        EXPECT_DOUBLE_EQ(stored, step.stored) << step.viewHeight;
        EXPECT_DOUBLE_EQ(Layout::drawerEffectiveHeight(step.viewHeight, stored), step.shown)
            << step.viewHeight;
        const Layout::DrawerBounds bounds = Layout::drawerBounds(step.viewHeight);
        EXPECT_LE(bounds.minimum, bounds.maximum) << step.viewHeight;
    }
}

TEST(LanesGridViewLayout, DrawerBoundsKeepTheMinimumBelowTheMaximum)
{
    struct Case {
        double viewHeight;
        Layout::DrawerBounds bounds;
    };
    // The maximum is six tenths of the view height but never under the minimum of 120. At 200 both
    // meet at 120; at 150 the share would be 90, so the maximum is raised to 120. Zero and
    // negative heights end the same way.
    const Case cases[] = {
        {1000, {120, 600}},
        {200, {120, 120}},
        {150, {120, 120}},
        {0, {120, 120}},
        {-10, {120, 120}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Layout::drawerBounds(c.viewHeight), c.bounds) << c.viewHeight;
}

TEST(LanesGridViewLayout, AddLaneTileCoversTheEmptyWidthRightOfTheLastColumn)
{
    struct Case {
        const char *what;
        double width, height, documentWidth, offset;
        bool resizing;
        std::optional<QRectF> tile;
    };
    // The tile starts where the visible columns end, at documentWidth - offset, and takes the rest
    // of the width. For 1000 scrolled by 300 that is x = 700 and a width of 800 - 700 = 100. A
    // rest of one point or less gives no tile.
    const Case cases[] = {
        {"no lanes: the whole region", 800, 500, 0, 0, false, QRectF(0, 0, 800, 500)},
        {"two lanes", 800, 500, 672, 0, false, QRectF(672, 0, 128, 500)},
        {"scrolled: follows the offset", 800, 500, 1000, 300, false, QRectF(700, 0, 100, 500)},
        {"scrolled to the right end", 800, 500, 1000, 200, false, std::nullopt},
        {"columns wider than the region", 800, 500, 1200, 0, false, std::nullopt},
        {"exactly one point left", 800, 500, 799, 0, false, std::nullopt},
        {"just over one point left", 800, 500, 798.5, 0, false, QRectF(798.5, 0, 1.5, 500)},
        {"during a resize", 800, 500, 300, 0, true, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(
            Layout::addLaneTileGeometry(c.width, c.height, c.documentWidth, c.offset, c.resizing),
            c.tile)
            << c.what;
    }
}

TEST(LanesGridViewLayout, DocumentWidthUsesTheLiveWidthOfTheLaneBeingResized)
{
    LaneModel first;
    first.id = QUuid::createUuid();
    first.width = 336;
    LaneModel second;
    second.id = QUuid::createUuid();
    second.width = 200;
    EXPECT_DOUBLE_EQ(Layout::documentWidth({}, std::nullopt), 0);
    EXPECT_DOUBLE_EQ(Layout::documentWidth({first, second}, std::nullopt), 536);
    // The preview replaces the stored width of the lane with the same ID: 336 + 400 = 736.
    EXPECT_DOUBLE_EQ(
        Layout::documentWidth({first, second}, Layout::LaneWidthPreview{second.id, 400}), 736);
    // A preview for an ID that is not among the lanes changes nothing.
    EXPECT_DOUBLE_EQ(
        Layout::documentWidth({first, second}, Layout::LaneWidthPreview{QUuid::createUuid(), 400}),
        536);
}

TEST(LanesGridViewLayout, FooterShowsTheSaveErrorOverAnyAdviceAndTipsOnlyWhenEnabled)
{
    using T = Layout::FooterTrailing;
    struct Case {
        bool saveError, update, tips;
        T shown;
    };
    // The save error wins whatever the other flags say. Without it, either an update or enabled
    // tips is enough for advice.
    const Case cases[] = {
        {true, true, true, T::saveError},
        {true, false, false, T::saveError},
        {true, true, false, T::saveError},
        {false, true, false, T::advice},
        {false, false, true, T::advice},
        {false, false, false, T::nothing},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Layout::footerTrailing(c.saveError, c.update, c.tips), c.shown)
            << c.saveError << c.update << c.tips;
    }
}

TEST(LanesGridViewLayout, AdviceWidthIsNeverNegativeNorOverFourFifthsOfTheWindow)
{
    struct Case {
        double width, leading, advice;
    };
    // The advice gets width - leading - 32, held between 0 and 0.8 * width. At 100 that is -12, so
    // 0; at 300 it is 188, under the cap of 240; at 2000 it is 1888, cut to 1600.
    const Case cases[] = {
        {100, 80, 0},
        {300, 80, 188},
        {2000, 80, 1600},
        {0, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Layout::footerAdviceWidth(c.width, c.leading), c.advice) << c.width;
}

TEST(LanesGridViewLayout, TitlebarInsetMovesOnlyForMoreThanHalfAPoint)
{
    // A difference of exactly half a point is ignored in both directions; beyond that the new
    // inset is returned unrounded, and zero is a valid one.
    EXPECT_EQ(Layout::acceptedTitlebarInset(28, 28.5), std::nullopt);
    EXPECT_EQ(Layout::acceptedTitlebarInset(28, 27.5), std::nullopt);
    EXPECT_EQ(Layout::acceptedTitlebarInset(28, 28.6), std::optional<double>(28.6));
    EXPECT_EQ(Layout::acceptedTitlebarInset(28, 0), std::optional<double>(0));
}

} // namespace
