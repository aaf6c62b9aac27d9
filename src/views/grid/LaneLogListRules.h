#pragma once

#include "model/LogArchive.h"
#include "model/LogCellTypography.h"

#include <QFlags>
#include <QRectF>

#include <chrono>
#include <optional>

// The decisions of a lane's log list, apart from the widget: what a scroll report does to
// following and archive paging, which empty state shows, when the copy key copies, how the
// scroll indicator fades. Sizes are logical pixels.
namespace LaneLogListMetrics {
// A list at most this far from its bottom is at its tail.
inline constexpr double bottomZone = 24;
// Following stops only when the distance from the bottom grew by more than this in one report.
inline constexpr double hysteresis = 8;
// Smaller changes of sizes or offsets are no change.
inline constexpr double epsilon = 0.5;
inline constexpr auto programmaticScrollWindow = std::chrono::milliseconds(250);
// Share of a row that must show for it to count as visible.
inline constexpr double rowVisibilityThreshold = 0.1;
inline constexpr auto fadeDelay = std::chrono::milliseconds(1000);
inline constexpr auto fadeDuration = std::chrono::milliseconds(450);
// Room beside the rows for the scroll indicator.
inline constexpr double trailingContentMargin = 12;
inline constexpr double loadingIndicatorPadding = 8;
// The window-wide tail scroll is animated; this long, easing in and out.
inline constexpr auto animatedScrollDuration = std::chrono::milliseconds(350);
} // namespace LaneLogListMetrics

namespace LaneLogListRules {

// Distance of the visible bottom from the content's bottom.
double distanceFromBottom(const LaneScrollGeometry &geometry);
bool isAtTail(const LaneScrollGeometry &geometry);
// Whether the content is taller than the list by more than the epsilon.
bool isScrollable(const LaneScrollGeometry &geometry);

enum class FollowAction : quint8 {
    startFollowing = 1 << 0,
    stopFollowing = 1 << 1,
    // Scroll to the lane's newest row, not animated.
    scrollToTail = 1 << 2,
    confirmTailPinned = 1 << 3,
    // Record the archive position with no entry and at-tail as `isAtTail` of the new geometry.
    recordPosition = 1 << 4,
    // Ask the session for an archive page at an edge, with the new geometry.
    loadEdgePage = 1 << 5,
};
Q_DECLARE_FLAGS(FollowActions, FollowAction)

struct ScrollReport {
    // An archive window; otherwise a live or simulator one.
    bool archive = false;
    bool followed = false;
    bool programmaticScroll = false;
    LaneScrollGeometry old;
    LaneScrollGeometry now;
};

// What one scroll report asks for. Each report is compared with the one just before it: live
// lists start following when the user scrolls into the bottom zone without the content
// growing, and stop when the user scrolls away by more than the hysteresis while the content
// did not grow; a followed list whose height changed goes back to its tail. Archive lists
// confirm their tail pin at the tail (even during a requested scroll), then record the position
// and ask for edge pages; they never change following.
FollowActions followActions(const ScrollReport &report);

// What the list area shows when the lane has no rows, in this order of precedence.
enum class EmptyState {
    // An archive page of the lane is loading.
    loading,
    // The archive failed for another reason than a missing file: the error text.
    errorText,
    // A live window without a usable base filter: nothing, as the "Set base filter" prompt
    // stands over the column.
    clear,
    // "No logs".
    noLogs,
};

struct EmptyStateInputs {
    bool loading = false;
    bool hasStreamError = false;
    bool archive = false;
    bool archiveMissing = false;
    bool basePredicateMeaningful = false;
    bool usesGlobalLogStream = false;
};

EmptyState emptyState(const EmptyStateInputs &inputs);

struct BaseFilterPromptInputs {
    bool editing = false;
    bool archive = false;
    bool basePredicateMeaningful = false;
    bool usesGlobalLogStream = false;
    bool hasVisibleEntries = false;
};

// Whether the "Set base filter" prompt stands over the column: a live lane, not being edited,
// with nothing to show, in a window that cannot stream yet.
bool showsBaseFilterPrompt(const BaseFilterPromptInputs &inputs);

// The copy key is C with Control, whatever other modifiers are held; the key code is compared,
// since under Control the text is a control character. It copies only from the focused list of
// the lane that holds the selection.
bool isCopyKey(int key, Qt::KeyboardModifiers modifiers);
bool copiesSelection(int key, Qt::KeyboardModifiers modifiers, bool listFocused, bool inLane);

// The scroll indicator's opacity: hidden while nothing scrolls, shown while the pointer is over
// the lane or the strip is dragged, else the resting opacity the fade animates.
double scrollChromeOpacity(
    const std::optional<LaneScrollGeometry> &geometry, bool hovered, bool dragging, double resting);

// What an offset report does to the indicator's resting opacity.
enum class ChromeReaction {
    none,
    // The content fits: the fade is cancelled and the opacity set to 0 at once.
    hide,
    // The user scrolled: shown at 1 and the fade started afresh.
    showAndRestartFade,
};
ChromeReaction chromeReaction(
    bool programmaticScroll, const LaneScrollGeometry &old, const LaneScrollGeometry &now);

// The ease-out fade from 1 to 0, `elapsed` into it.
double fadeOpacity(std::chrono::microseconds elapsed);

// Where the archive loading indicator of `kind` goes in a list of `size`, as the centre of an
// indicator `extent` high: top or bottom 8 from the edge for edge pages, the middle for a rescan.
QPointF loadingIndicatorCentre(LaneArchiveLoadKind kind, QSizeF size, double extent);

} // namespace LaneLogListRules

Q_DECLARE_OPERATORS_FOR_FLAGS(LaneLogListRules::FollowActions)
