/*
 * Checks the value that describes the lane grid for rendering: which columns it has, how wide they
 * are and which of them are live. forLanes() builds the token from lanes, a resize preview and the
 * lanes being edited; materializingColumns() then returns a copy whose live marks are worked out
 * again for a clip range. The tests work on plain values, with no widgets involved.
 */
#include "views/grid/LaneGridRenderToken.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

LaneGridRenderToken::Column column(double width)
{
    LaneGridRenderToken::Column c;
    c.id = QUuid::createUuid();
    c.width = width;
    c.title = QStringLiteral("Lane");
    return c;
}

// Three columns of 300 at [0, 300], [300, 600] and [600, 900].
LaneGridRenderToken threeColumns()
{
    LaneGridRenderToken token;
    token.viewportHeight = 500;
    for (int i = 0; i < 3; ++i)
        token.columns.append(column(300));
    // Kept by hand as 3 × 300, since materializingColumns() is expected to pass the width on
    // unchanged.
    token.documentWidth = 900;
    return token;
}

std::vector<bool> liveMarks(const LaneGridRenderToken &token)
{
    std::vector<bool> marks;
    for (const auto &c : token.columns)
        marks.push_back(c.isMaterialized);
    return marks;
}

TEST(LaneGridMaterialisation, ColumnsNearTheVisiblePartOrBeingEditedAreLive)
{
    const LaneGridRenderToken token = threeColumns();
    struct Case {
        const char *what;
        double clipX;
        double clipWidth;
        bool editFirst;
        std::vector<bool> live;
    };
    // The overscan widens the clip by 48 on both sides, and a column is live if it overlaps that
    // range by more than an edge. Width 252 ends at 252 + 48 = 300, where the second column only
    // begins, so it stays off; 252.5 ends at 300.5 and turns it on. On the left, 348 - 48 = 300
    // leaves the first column out.
    const Case cases[] = {
        {"no width yet: all live", 0, 0, false, {true, true, true}},
        {"negative width: all live", 500, -1, false, {true, true, true}},
        {"first visible, the next within 48", 0, 260, false, {true, true, false}},
        {"next's left edge exactly at the right end", 0, 252, false, {true, false, false}},
        {"one past the right end", 0, 252.5, false, {true, true, false}},
        {"first's right edge exactly at the left end", 348, 200, false, {false, true, false}},
        {"first's right edge just inside the left end", 347.5, 200, false, {true, true, false}},
        {"edited lane live far off-screen", 700, 100, true, {true, false, true}},
        {"all three in view", 0, 1200, false, {true, true, true}},
    };
    for (const Case &c : cases) {
        QSet<QUuid> editing;
        if (c.editFirst)
            editing.insert(token.columns[0].id);
        const LaneGridRenderToken result
            = token.materializingColumns(editing, c.clipX, c.clipWidth, laneGridOverscan);
        EXPECT_EQ(liveMarks(result), c.live) << c.what;
        EXPECT_EQ(result.documentWidth, token.documentWidth) << c.what;
        EXPECT_EQ(result.viewportHeight, token.viewportHeight) << c.what;
    }
}

TEST(LaneGridMaterialisation, IncomingMarksAreIgnored)
{
    LaneGridRenderToken token = threeColumns();
    for (auto &c : token.columns)
        c.isMaterialized = true;
    // The range starts at 1000 - 48 = 952, past the last column's end at 900, so each mark that
    // came in as true has to turn false.
    EXPECT_EQ(liveMarks(token.materializingColumns({}, 1000, 100, laneGridOverscan)),
        (std::vector<bool>{false, false, false}));
}

TEST(LaneGridRenderToken, ColumnsFollowTheLanesAndThePreview)
{
    LaneModel a;
    a.id = QUuid::createUuid();
    a.title = QStringLiteral("A");
    a.colorHex = QStringLiteral("#0090ff");
    a.width = 336;
    a.localSearchText = QStringLiteral("needle");
    a.timestampFormat = TimestampFormat::DateTime;
    LaneModel b = a;
    b.id = QUuid::createUuid();
    b.title = QStringLiteral("B");
    b.width = 200;

    const LaneGridRenderToken plain
        = LaneGridRenderToken::forLanes({a, b}, std::nullopt, {b.id}, 480, 0, false);
    ASSERT_EQ(plain.columns.size(), 2);
    EXPECT_EQ(plain.documentWidth, 536);
    EXPECT_EQ(plain.columns[0].title, QStringLiteral("A"));
    EXPECT_EQ(plain.columns[0].localSearchText, QStringLiteral("needle"));
    EXPECT_EQ(plain.columns[0].timestampFormat, TimestampFormat::DateTime);
    // Only edited lanes are marked at this stage; A waits for materializingColumns().
    EXPECT_FALSE(plain.columns[0].isMaterialized);
    EXPECT_TRUE(plain.columns[1].isMaterialized) << "being edited";

    // The preview stands in for lane A's stored width of 336 while it is resized: 400 + 200 = 600.
    const LaneGridRenderToken resizing = LaneGridRenderToken::forLanes(
        {a, b}, LaneGridRenderToken::ResizePreview{a.id, 400}, {}, 480, 120, true);
    EXPECT_EQ(resizing.columns[0].width, 400);
    EXPECT_EQ(resizing.documentWidth, 600);
    EXPECT_EQ(resizing.logBottomInset, 120);
    EXPECT_TRUE(resizing.detailDrawerOpen);
    EXPECT_NE(resizing, plain);
}

} // namespace
