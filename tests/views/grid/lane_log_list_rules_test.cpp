/*
 * Checks the rules behind a lane's log list and its scroll strip with plain numbers, without
 * showing a widget. The larger tests are tables: a row holds inputs and the expected result, and a
 * loop calls the rule for each row under a trace that identifies it. Many rows sit in pairs on
 * either side of a limit, so a changed threshold fails at a specific row. Geometry goes in as
 * values and results come back as values, so the tests share no state and need no order.
 */
#include "views/grid/LaneLogListRules.h"
#include "views/grid/LaneScrollStrip.h"

#include <gtest/gtest.h>

namespace {

using namespace LaneLogListRules;
using Action = FollowAction;

// Takes scroll offset, content height and container height, in that order. The distance from the
// bottom is content minus offset minus container, so g(1580, 2000, 400) lies 20 above the tail.
LaneScrollGeometry g(double offset, double content, double container)
{
    return {offset, content, container};
}

// One step of a list: the lane's state, the geometry before and after, and the exact set of
// actions expected. Sets are compared whole, so an extra action fails a row just as a missing one
// does.
struct FollowCase {
    const char *name;
    bool archive;
    bool followed;
    // True during a requested scroll. Live rows then expect no action, and archive rows at most
    // the tail confirmation.
    bool programmatic;
    LaneScrollGeometry old;
    LaneScrollGeometry now;
    FollowActions actions;
};

// Pins the thresholds by distance from the bottom. From 30, moving up by 8 to 38 changes nothing,
// while 9 to 39 stops following. A distance of 20 is inside the bottom zone: arriving there from
// 100 starts following, and going there from the tail does not stop it.
TEST(LaneLogListRules, FollowAndPinTable)
{
    const FollowActions none;
    // What a user's step in an archive window brings wherever the list stands; rows at the tail
    // add the confirmation to it.
    const FollowActions archiveUser = Action::recordPosition | Action::loadEdgePage;
    const FollowCase cases[] = {
        // Live: the list's height changed.
        {"resize while followed", false, true, false, g(1000, 2000, 400), g(1000, 2000, 500),
            Action::scrollToTail},
        {"resize while not followed", false, false, false, g(100, 2000, 400), g(100, 2000, 500),
            none},
        {"resize by half a pixel is none", false, true, false, g(1600, 2000, 400),
            g(1600, 2000, 400.5), none},
        // Live: scrolling into the bottom zone.
        {"into the bottom zone", false, false, false, g(1500, 2000, 400), g(1580, 2000, 400),
            Action::startFollowing},
        {"into the zone while content grew", false, false, false, g(1500, 2000, 400),
            g(1590, 2010, 400), none},
        {"already in the zone", false, false, false, g(1590, 2000, 400), g(1596, 2000, 400), none},
        // Live: scrolling away from the tail.
        {"away by more than the hysteresis", false, true, false, g(1600, 2000, 400),
            g(1560, 2000, 400), Action::stopFollowing},
        {"away by 8 from beyond the zone", false, true, false, g(1570, 2000, 400),
            g(1562, 2000, 400), none},
        {"away by 9 from beyond the zone", false, true, false, g(1570, 2000, 400),
            g(1561, 2000, 400), Action::stopFollowing},
        {"up within the zone", false, true, false, g(1600, 2000, 400), g(1580, 2000, 400), none},
        {"new entries push the tail away", false, true, false, g(1600, 2000, 400),
            g(1600, 2300, 400), none},
        {"away, not followed", false, false, false, g(1600, 2000, 400), g(1000, 2000, 400), none},
        {"away during a requested scroll", false, true, true, g(1600, 2000, 400),
            g(1000, 2000, 400), none},
        {"resize during a requested scroll", false, true, true, g(1600, 2000, 400),
            g(1600, 2000, 300), none},
        {"into the zone during a requested scroll", false, false, true, g(1000, 2000, 400),
            g(1600, 2000, 400), none},
        // Archive: tail confirmation, recording and edge pages; never following.
        {"archive at the tail", true, false, false, g(1590, 2000, 400), g(1600, 2000, 400),
            Action::confirmTailPinned | archiveUser},
        {"archive content fits", true, false, false, g(0, 300, 400), g(0, 350, 400),
            Action::confirmTailPinned | archiveUser},
        {"archive in the middle", true, true, false, g(900, 2000, 400), g(800, 2000, 400),
            archiveUser},
        {"archive tail during a requested scroll", true, false, true, g(0, 2000, 400),
            g(1600, 2000, 400), Action::confirmTailPinned},
        {"archive middle during a requested scroll", true, false, true, g(0, 2000, 400),
            g(800, 2000, 400), none},
        {"archive resize while followed", true, true, false, g(800, 2000, 400), g(800, 2000, 500),
            archiveUser},
    };
    for (const FollowCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(followActions({c.archive, c.followed, c.programmatic, c.old, c.now}), c.actions);
    }
}

// A hundred steps of 8 take the offset from 1600 to 800 and following never stops, because each
// call is given two neighbouring geometries and no running sum.
TEST(LaneLogListRules, UpInSmallStepsNeverStopsFollowing)
{
    // However far the list ends up, no single step grew the distance by more than 8.
    LaneScrollGeometry at = g(1600, 2000, 400);
    for (int step = 0; step < 100; ++step) {
        const LaneScrollGeometry next = g(at.contentOffsetY - 8, 2000, 400);
        EXPECT_EQ(followActions({false, true, false, at, next}), FollowActions());
        // Makes this step's end the next one's start. Without it each step would go from 1600 to
        // 1592 and the last check would fail on a distance of 0.
        at = next;
    }
    EXPECT_GT(distanceFromBottom(at), 24);
}

// Loading comes first, then an archive's error text, unless the archive is missing. The state is
// clear just for a live lane with no base filter and no confirmed unfiltered stream; changing one
// of these three gives noLogs.
TEST(LaneLogListRules, EmptyStatePrecedence)
{
    struct Case {
        const char *name;
        // Flags in the order the rows use them: loading, error present, archive window, archive
        // missing, base filter set, unfiltered stream confirmed.
        EmptyStateInputs inputs;
        EmptyState state;
    };
    const Case cases[] = {
        {"loading wins over an error", {true, true, true, false, true, false}, EmptyState::loading},
        {"loading in a live window", {true, false, false, false, false, false},
            EmptyState::loading},
        {"archive error", {false, true, true, false, true, false}, EmptyState::errorText},
        {"missing archive", {false, true, true, true, true, false}, EmptyState::noLogs},
        {"live error shows no text", {false, true, false, false, true, false}, EmptyState::noLogs},
        {"live without base filter", {false, false, false, false, false, false}, EmptyState::clear},
        {"live, unfiltered stream confirmed", {false, false, false, false, false, true},
            EmptyState::noLogs},
        {"live with base filter", {false, false, false, false, true, false}, EmptyState::noLogs},
        {"archive without base filter", {false, false, true, false, false, false},
            EmptyState::noLogs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(emptyState(c.inputs), c.state);
    }
}

// The first row has no flag set and shows the prompt. Each later row sets exactly one, which
// proves that every flag hides the prompt by itself.
TEST(LaneLogListRules, BaseFilterPromptConditions)
{
    struct Case {
        const char *name;
        BaseFilterPromptInputs inputs;
        bool shown;
    };
    const Case cases[] = {
        {"empty live lane, no base filter", {false, false, false, false, false}, true},
        {"being edited", {true, false, false, false, false}, false},
        {"archive window", {false, true, false, false, false}, false},
        {"base filter set", {false, false, true, false, false}, false},
        {"unfiltered stream confirmed", {false, false, false, true, false}, false},
        {"lane shows entries", {false, false, false, false, true}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(showsBaseFilterPrompt(c.inputs), c.shown);
    }
}

// Control has to be among the modifiers, not the only one: adding Shift or the keypad flag still
// copies. The list must also have focus and the selection must lie in its lane.
TEST(LaneLogListRules, CopyKey)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool focused;
        bool inLane;
        bool copies;
    };
    const Case cases[] = {
        {Qt::Key_C, Qt::ControlModifier, true, true, true},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, true, true, true},
        {Qt::Key_C, Qt::ControlModifier | Qt::KeypadModifier, true, true, true},
        {Qt::Key_C, Qt::NoModifier, true, true, false},
        {Qt::Key_C, Qt::AltModifier, true, true, false},
        {Qt::Key_X, Qt::ControlModifier, true, true, false},
        {Qt::Key_C, Qt::ControlModifier, false, true, false},
        {Qt::Key_C, Qt::ControlModifier, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(int(c.modifiers)));
        EXPECT_EQ(copiesSelection(c.key, c.modifiers, c.focused, c.inLane), c.copies);
    }
}

TEST(LaneLogListRules, ScrollIndicatorOpacityAndFade)
{
    // The two sides of the scrolling limit: content 0.5 taller than its container still counts as
    // fitting, 1 taller scrolls.
    const std::optional<LaneScrollGeometry> fits = g(0, 400.5, 400);
    const std::optional<LaneScrollGeometry> scrolls = g(0, 401, 400);
    // With no geometry, or a list that fits, the result is 0 even with a flag set and a fade value
    // of 1. For a scrolling list either flag alone gives 1 at fade value 0; with neither, the fade
    // value passes through.
    EXPECT_EQ(scrollChromeOpacity(std::nullopt, true, true, 1), 0);
    EXPECT_EQ(scrollChromeOpacity(fits, true, false, 1), 0);
    EXPECT_EQ(scrollChromeOpacity(scrolls, true, false, 0), 1);
    EXPECT_EQ(scrollChromeOpacity(scrolls, false, true, 0), 1);
    EXPECT_EQ(scrollChromeOpacity(scrolls, false, false, 0.4), 0.4);

    // With the first argument true, even a move of 300 brings no reaction. With it false, content
    // that shrinks to fit hides the indicator, and a move has to exceed 0.5 to show it.
    EXPECT_EQ(chromeReaction(true, g(0, 2000, 400), g(300, 2000, 400)), ChromeReaction::none);
    EXPECT_EQ(chromeReaction(false, g(0, 2000, 400), g(0, 300, 400)), ChromeReaction::hide);
    EXPECT_EQ(chromeReaction(false, g(0, 2000, 400), g(0.5, 2000, 400)), ChromeReaction::none);
    EXPECT_EQ(chromeReaction(false, g(0, 2000, 400), g(0.6, 2000, 400)),
        ChromeReaction::showAndRestartFade);

    using std::chrono::milliseconds;
    // Runs from 1 to 0 over 450 ms and stays at 0 afterwards, so a late tick cannot produce a
    // negative opacity.
    EXPECT_DOUBLE_EQ(fadeOpacity(milliseconds(0)), 1);
    EXPECT_DOUBLE_EQ(fadeOpacity(milliseconds(450)), 0);
    EXPECT_DOUBLE_EQ(fadeOpacity(milliseconds(900)), 0);
    // Ease-out: more than half gone at half time.
    EXPECT_LT(fadeOpacity(milliseconds(225)), 0.5);
}

// The centre is halfway across, 300 / 2 = 150. The last argument is the distance from the edge
// where the page is added: 16 from the top, or 600 - 16 = 584. A rescan takes the middle height
// instead.
TEST(LaneLogListRules, LoadingIndicatorPlaces)
{
    const QSizeF size(300, 600);
    EXPECT_EQ(loadingIndicatorCentre(LaneArchiveLoadKind::OlderEdge, size, 16), QPointF(150, 16));
    EXPECT_EQ(loadingIndicatorCentre(LaneArchiveLoadKind::NewerEdge, size, 16), QPointF(150, 584));
    EXPECT_EQ(loadingIndicatorCentre(LaneArchiveLoadKind::Rescan, size, 16), QPointF(150, 300));
}

TEST(LaneScrollStrip, ThumbHeightsAndPlaces)
{
    using namespace LaneScrollStrip;
    // The height depends on the strip's length, not on the content. At 30 the thumb gets what the
    // two 4 pixel margins leave, 30 - 8 = 22.
    EXPECT_DOUBLE_EQ(thumbHeight(100), 28);
    EXPECT_DOUBLE_EQ(thumbHeight(400), 60);
    EXPECT_DOUBLE_EQ(thumbHeight(30), 22);

    struct Case {
        const char *name;
        LaneScrollGeometry geometry;
        double strip;
        std::optional<QRectF> thumb;
    };
    // A strip of 400 leaves 400 - 8 - 60 = 332 for the thumb to travel. Offset 800 of at most 1600
    // puts it at 4 + 166 = 170, the end at 4 + 332 = 336. A strip of 30 leaves no travel, so the
    // thumb stays at 4 although the list is scrolled.
    const Case cases[] = {
        {"top", g(0, 2000, 400), 400, QRectF(2.5, 4, 7, 60)},
        {"bottom", g(1600, 2000, 400), 400, QRectF(2.5, 336, 7, 60)},
        {"middle", g(800, 2000, 400), 400, QRectF(2.5, 170, 7, 60)},
        {"past the bottom stays at the end", g(1900, 2000, 400), 400, QRectF(2.5, 336, 7, 60)},
        {"fits by half a pixel", g(0, 400.5, 400), 400, std::nullopt},
        {"short strip, thumb centred", g(500, 2000, 400), 30, QRectF(2.5, 4, 7, 22)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thumbRect(c.geometry, c.strip), c.thumb);
    }
}

TEST(LaneScrollStrip, PointerToOffsetAndHits)
{
    using namespace LaneScrollStrip;
    const std::optional<LaneScrollGeometry> list = g(0, 1100, 100);
    struct Case {
        double y;
        double strip;
        std::optional<LaneScrollGeometry> geometry;
        std::optional<double> offset;
    };
    // The pointer holds the thumb by its centre. In a strip of 100 the thumb is 28 high and
    // travels 64, so its centre runs from 18 to 82, and 50 gives 32 / 64 of the largest offset,
    // 1000. Pointers beyond either end are clamped. At 36 the travel is 36 - 8 - 28 = 0, hence no
    // offset.
    const Case cases[] = {
        {0, 100, list, 0.0},
        {18, 100, list, 0.0},
        {50, 100, list, 500.0},
        {82, 100, list, 1000.0},
        {150, 100, list, 1000.0},
        {-40, 100, list, 0.0},
        // Too short for the thumb to travel, or nothing to scroll.
        {15, 30, list, std::nullopt},
        {15, 36, list, std::nullopt},
        {50, 100, g(0, 100.5, 100), std::nullopt},
        {50, 100, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + " in " + std::to_string(c.strip));
        EXPECT_EQ(offsetForPointer(c.y, c.strip, c.geometry), c.offset);
    }

    // The x coordinate counts from the strip's left edge. The length is an exclusive limit for y:
    // 99 hits a strip of 100, but 100 does not.
    EXPECT_TRUE(hits(QPointF(0, 10), 100, list));
    EXPECT_TRUE(hits(QPointF(7.9, 99), 100, list));
    // The last 4 pixels go to the resize handle; a list that fits takes no clicks.
    EXPECT_FALSE(hits(QPointF(8, 10), 100, list));
    EXPECT_FALSE(hits(QPointF(11, 10), 100, list));
    EXPECT_FALSE(hits(QPointF(3, 10), 100, g(0, 100.5, 100)));
    EXPECT_FALSE(hits(QPointF(3, 10), 100, std::nullopt));
    EXPECT_FALSE(hits(QPointF(3, 100), 100, list));

    // A target 0.005 away is no move, one 0.02 away is. Requests are clamped to 0 and 1000 before
    // that comparison, so asking for 5000 when already at 1000 yields nothing.
    EXPECT_EQ(scrollTarget(10, 10.005, 1100, 100), std::nullopt);
    EXPECT_EQ(scrollTarget(10, 10.02, 1100, 100), 10.02);
    EXPECT_EQ(scrollTarget(10, -50, 1100, 100), 0.0);
    EXPECT_EQ(scrollTarget(10, 5000, 1100, 100), 1000.0);
    EXPECT_EQ(scrollTarget(1000, 5000, 1100, 100), std::nullopt);
}

} // namespace
