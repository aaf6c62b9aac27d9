/*
 * Checks the table of text styles and the fonts built from it: size and weight per style, sizes
 * shared with the log rows, pixel sizing, and the weight override. The spec is the source of truth
 * here, and the font tests compare the QFont built from a style with that style's spec or with a
 * fixed weight.
 */
#include "model/LogCellTypography.h"
#include "views/style/TextStyles.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

TEST(TextStyles, SizesAndWeightsOfEveryStyle)
{
    const struct {
        TextStyle style;
        TextStyleSpec spec;
    } cases[] = {
        {TextStyle::title, {22, FontWeight::regular}},
        {TextStyle::title2, {17, FontWeight::regular}},
        {TextStyle::title3, {15, FontWeight::regular}},
        {TextStyle::headline, {13, FontWeight::bold}},
        {TextStyle::body, {13, FontWeight::regular}},
        {TextStyle::subheadline, {11, FontWeight::regular}},
        {TextStyle::caption, {10, FontWeight::regular}},
        {TextStyle::caption2, {10, FontWeight::regular}},
    };
    // Fails when a style joins allTextStyles without a row here, so a new style can't go untested.
    ASSERT_EQ(std::size(cases), allTextStyles.size());
    for (const auto &c : cases)
        EXPECT_EQ(TextStyles::spec(c.style), c.spec) << int(c.style);
}

TEST(TextStyles, TheViewsAndTheRowsShareTheirSizes)
{
    EXPECT_EQ(TextStyles::spec(TextStyle::body).size,
        LogCellTypography::preferredPointSize(LogTextStyle::Body));
    EXPECT_EQ(TextStyles::spec(TextStyle::caption).size,
        LogCellTypography::preferredPointSize(LogTextStyle::Caption));
    EXPECT_EQ(TextStyles::spec(TextStyle::caption2).size,
        LogCellTypography::preferredPointSize(LogTextStyle::Caption2));
}

TEST(TextStyles, SizesAreLogicalPixelsNotPoints)
{
    // Taken as points, a 22 size would come out about 29 pixels high at 96 dots per inch.
    for (const auto style : allTextStyles) {
        const QFont font = TextStyles::font(style);
        // QFontInfo reports the size as resolved for the screen in whole pixels, hence the
        // rounding.
        EXPECT_EQ(QFontInfo(font).pixelSize(), qRound(TextStyles::spec(style).size)) << int(style);
    }
    const QFont fractional = TextStyles::systemFont(11.5);
    // QFont takes pixel sizes as whole numbers, so 11.5 has to travel as points: 8.625 points × 96
    // / 72 = 11.5.
    EXPECT_DOUBLE_EQ(fractional.pointSizeF() * 96.0 / 72.0, 11.5);
}

TEST(TextStyles, AGivenWeightReplacesTheStylesOwn)
{
    EXPECT_EQ(TextStyles::font(TextStyle::headline).weight(), QFont::Bold);
    // The caption's own weight is regular, so a DemiBold result can come from the argument alone.
    EXPECT_EQ(TextStyles::font(TextStyle::caption, FontWeight::semibold).weight(), QFont::DemiBold);
    EXPECT_EQ(TextStyles::font(TextStyle::caption, FontWeight::medium).weight(), QFont::Medium);
    EXPECT_EQ(TextStyles::systemFont(16, FontWeight::semibold).weight(), QFont::DemiBold);
}

} // namespace
