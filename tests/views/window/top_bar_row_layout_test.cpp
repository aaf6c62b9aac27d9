/*
 * Checks the arithmetic that fits the top bar's items into a given width. Expected widths are
 * worked out here from font metrics plus fixed paddings, so the tests do not depend on how wide
 * the installed font is. The measured widths then go to flags, which decides what is kept, and to
 * layout, which turns the same decision into positions. The boundary cases and the pixel-by-pixel
 * sweep check that the two agree on the gaps between items.
 */
#include "views/window/TopBarRowLayout.h"

#include "views/style/TextStyles.h"

#include <QFontMetricsF>
#include <QList>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace TopBarRowLayout;

// Widths measured here, with the metrics of the fonts the row measures with.
double measured(const QString &text, double size, FontWeight weight)
{
    // Rounding up keeps a text from getting less room than it needs: an advance of 41.2 becomes
    // 42.
    return std::ceil(QFontMetricsF(TextStyles::systemFont(size, weight)).horizontalAdvance(text));
}

struct Expected {
    double name;
    double source;
    double baseFilter;
    double actions;
    double compactActions;
};

Expected expectedWidths(const QString &label, const QString &name, bool archive)
{
    const double s = measured(QStringLiteral("Source"), 10, FontWeight::semibold);
    const double l = measured(label, 10, FontWeight::medium);
    const double b = measured(QStringLiteral("Base Filter"), 10, FontWeight::semibold);
    const double c = measured(QStringLiteral("Clear all"), 10, FontWeight::semibold);
    // The part before "Clear all" is 28 wide in an archive window and 74 otherwise, and it is the
    // same in both action widths. With a text 50 wide, a live window has 74 + 87 = 161 in full and
    // 74 + 32 = 106 when compact.
    const double leading = archive ? 28 : 74;
    return {measured(name, 16, FontWeight::semibold) + 40, s + 36 + 1 + (l + 22), b + 36 + 56,
        leading + (c + 37), leading + 32};
}

TEST(TopBarRowLayout, MeasuresEachItemFromItsTexts)
{
    for (const bool archive : {false, true}) {
        SCOPED_TRACE(archive ? "archive" : "live");
        const QString label = archive ? QStringLiteral("File") : QStringLiteral("Live");
        const Expected e = expectedWidths(label, QStringLiteral("Untitled Window 3"), archive);
        const ItemWidths w = measure(label, QStringLiteral("Untitled Window 3"), archive);
        EXPECT_EQ(w.setupButton, 34);
        // Comparing doubles exactly works here because the expected widths are sums of rounded-up
        // texts and whole numbers.
        EXPECT_EQ(w.name, e.name);
        EXPECT_EQ(w.sourcePill, e.source);
        EXPECT_EQ(w.baseFilterPill, e.baseFilter);
        EXPECT_EQ(w.actions, e.actions);
        EXPECT_EQ(w.compactActions, e.compactActions);
    }
    EXPECT_EQ(pillRowWidth({}), 0);
    const double three[] = {10, 20, 30};
    // The items add up to 60 and the two gaps between them to 24. An empty row has no gap at all,
    // so it gives 0.
    EXPECT_EQ(pillRowWidth(three), 84);
}

TEST(TopBarRowLayout, NarrowingHidesTheNameThenTheSetupButtonThenShortensClearAll)
{
    for (const bool archive : {false, true}) {
        SCOPED_TRACE(archive ? "archive" : "live");
        const QString label = archive ? QStringLiteral("File") : QStringLiteral("Live");
        const QString name = QStringLiteral("Checkout service");
        const Expected e = expectedWidths(label, name, archive);
        const ItemWidths widths = measure(label, name, archive);
        // Five items have four gaps. Each item that is dropped takes one gap with it, which leaves
        // three gaps without the name and two for the pills alone.
        const double all = 34 + e.name + e.source + e.baseFilter + e.actions + 4 * 12;
        const double noName = 34 + e.source + e.baseFilter + e.actions + 3 * 12;
        const double pills = e.source + e.baseFilter + e.actions + 2 * 12;
        struct Case {
            double available;
            // The order is setup button, name, full actions.
            Flags flags;
        };
        const Case cases[] = {
            {all + 200, {true, true, true}},
            // The exact fit keeps everything.
            {all, {true, true, true}},
            {all - 1, {true, false, true}},
            {noName, {true, false, true}},
            {noName - 1, {false, false, true}},
            {pills, {false, false, true}},
            {pills - 1, {false, false, false}},
            {0, {false, false, false}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.available);
            EXPECT_EQ(flags(widths, c.available), c.flags);
        }
    }
}

TEST(TopBarRowLayout, WhatTheCheckKeepsFitsWithOneGapBetweenNeighbours)
{
    const ItemWidths widths
        = measure(QStringLiteral("Simulator (disconnected)"), QStringLiteral("Payments"), false);
    const double all = pillRowWidth(std::array{
        widths.setupButton, widths.name, widths.sourcePill, widths.baseFilterPill, widths.actions});
    // Around each boundary, where a layout that spaced the spacer as an item would cut off the
    // actions by one gap.
    for (double available = 200; available <= all + 40; available += 1) {
        SCOPED_TRACE(available);
        const Frames f = layout(widths, available);
        // The frames of the setup button and the name are optional. Collecting what is present
        // from left to right lets the neighbour check work whatever was dropped.
        QList<Span> spans;
        if (f.setupButton)
            spans.append(*f.setupButton);
        if (f.name)
            spans.append(*f.name);
        spans << f.sourcePill << f.baseFilterPill << f.actions;
        EXPECT_EQ(spans.front().x, 0);
        for (qsizetype i = 1; i < spans.size(); ++i)
            EXPECT_EQ(spans[i].x, spans[i - 1].end() + spacing);
        // The base filter pill may grow to fill the row but must not fall below its measured
        // width, while the actions have one of exactly two widths.
        EXPECT_GE(f.baseFilterPill.width, widths.baseFilterPill);
        EXPECT_EQ(f.actions.width, f.flags.fullActions ? widths.actions : widths.compactActions);
        // Whenever the full actions are kept, they end at the trailing edge; the pill takes the
        // rest.
        if (f.flags.fullActions) {
            // This is not asked of compact actions, since the row can then be wider than the
            // space: at 200, the paddings, compact actions and gaps alone take 59 + 92 + 106 + 24
            // = 281.
            EXPECT_EQ(f.actions.end(), available);
        }
    }
    // At the exact fit there is nothing left over, so the pill keeps its measured width.
    const Frames exact = layout(widths, all);
    EXPECT_TRUE(exact.name.has_value());
    EXPECT_EQ(exact.baseFilterPill.width, widths.baseFilterPill);
    EXPECT_EQ(exact.actions.end(), all);
}

} // namespace
