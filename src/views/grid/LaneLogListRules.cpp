/*
 * Turns measured values into decisions and keeps no state: the view passes in the geometries,
 * flags or elapsed time it has and carries out what comes back. The scroll decisions compare an
 * old and a new geometry and treat differences up to the epsilon as none, so rounding in a layout
 * does not pass for a scroll. The order of the early returns matters, as later tests rely on
 * earlier cases being gone.
 */
#include "views/grid/LaneLogListRules.h"

#include <algorithm>
#include <cmath>

namespace LaneLogListRules {

using namespace LaneLogListMetrics;

double distanceFromBottom(const LaneScrollGeometry &geometry)
{
    // Negative when the content is shorter than the list: 100 in a list of 300 at offset 0 gives
    // -200, which still counts as at the tail.
    return geometry.contentHeight - geometry.contentOffsetY - geometry.containerHeight;
}

bool isAtTail(const LaneScrollGeometry &geometry)
{
    return distanceFromBottom(geometry) <= bottomZone;
}

bool isScrollable(const LaneScrollGeometry &geometry)
{
    return geometry.contentHeight > geometry.containerHeight + epsilon;
}

FollowActions followActions(const ScrollReport &report)
{
    const LaneScrollGeometry &now = report.now;
    const LaneScrollGeometry &old = report.old;
    const double d = distanceFromBottom(now);
    const double previous = distanceFromBottom(old);

    if (report.archive) {
        FollowActions actions;
        if (!isScrollable(now) || d <= bottomZone)
            actions |= FollowAction::confirmTailPinned;
        if (report.programmaticScroll)
            return actions;
        return actions | FollowAction::recordPosition | FollowAction::loadEdgePage;
    }

    if (report.programmaticScroll)
        return {};
    // Tested before the distances, since a new list height alone shifts the distance from the
    // bottom and would look like a user's scroll.
    if (std::abs(now.containerHeight - old.containerHeight) > epsilon)
        return report.followed ? FollowActions(FollowAction::scrollToTail) : FollowActions();
    // From 40 to 20 away at the same content height starts following; from 20 to 10 does not, as
    // the list was in the zone already.
    if (std::abs(now.contentHeight - old.contentHeight) <= epsilon && previous > bottomZone
        && d <= bottomZone)
        return FollowAction::startFollowing;
    // From 20 to 30 away stops following (30 is over 24 and over 28); from 23 to 30 does not,
    // being under 31.
    if (report.followed && now.contentHeight <= old.contentHeight + epsilon && d > bottomZone
        && d > previous + hysteresis)
        return FollowAction::stopFollowing;
    return {};
}

EmptyState emptyState(const EmptyStateInputs &inputs)
{
    if (inputs.loading)
        return EmptyState::loading;
    if (inputs.hasStreamError && inputs.archive && !inputs.archiveMissing)
        return EmptyState::errorText;
    if (!inputs.archive && !inputs.basePredicateMeaningful && !inputs.usesGlobalLogStream)
        return EmptyState::clear;
    return EmptyState::noLogs;
}

bool showsBaseFilterPrompt(const BaseFilterPromptInputs &inputs)
{
    return !inputs.editing && !inputs.archive && !inputs.basePredicateMeaningful
        && !inputs.usesGlobalLogStream && !inputs.hasVisibleEntries;
}

bool isCopyKey(int key, Qt::KeyboardModifiers modifiers)
{
    return key == Qt::Key_C && modifiers.testFlag(Qt::ControlModifier);
}

bool copiesSelection(int key, Qt::KeyboardModifiers modifiers, bool listFocused, bool inLane)
{
    return isCopyKey(key, modifiers) && listFocused && inLane;
}

double scrollChromeOpacity(
    const std::optional<LaneScrollGeometry> &geometry, bool hovered, bool dragging, double resting)
{
    if (!geometry || !isScrollable(*geometry))
        return 0;
    if (hovered || dragging)
        return 1;
    return resting;
}

ChromeReaction chromeReaction(
    bool programmaticScroll, const LaneScrollGeometry &old, const LaneScrollGeometry &now)
{
    if (programmaticScroll)
        return ChromeReaction::none;
    if (!isScrollable(now))
        return ChromeReaction::hide;
    if (std::abs(now.contentOffsetY - old.contentOffsetY) > epsilon)
        return ChromeReaction::showAndRestartFade;
    return ChromeReaction::none;
}

double fadeOpacity(std::chrono::microseconds elapsed)
{
    // Clamped, so a late frame gives exactly 0. Halfway, at 225 ms, the eased part is 0.75 and the
    // opacity 0.25.
    const double t = std::clamp(
        double(elapsed.count()) / double(std::chrono::microseconds(fadeDuration).count()), 0.0,
        1.0);
    // Ease-out: fast at first, settling at the end.
    const double eased = 1 - (1 - t) * (1 - t);
    return 1 - eased;
}

QPointF loadingIndicatorCentre(LaneArchiveLoadKind kind, QSizeF size, double extent)
{
    const double x = size.width() / 2;
    switch (kind) {
    case LaneArchiveLoadKind::OlderEdge:
        return {x, loadingIndicatorPadding + extent / 2};
    case LaneArchiveLoadKind::NewerEdge:
        return {x, size.height() - loadingIndicatorPadding - extent / 2};
    case LaneArchiveLoadKind::Rescan:
        break;
    }
    return {x, size.height() / 2};
}

} // namespace LaneLogListRules
