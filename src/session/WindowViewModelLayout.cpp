// Follow mode, the window's selection, copying, and the layout edits made in the lane grid.

#include "session/WindowViewModel.h"

#include <algorithm>
#include <cmath>

// Turns follow, selection, copy and layout commands into changes of the document, the lane
// sessions and the window's single selection. Lanes are found by ID through laneWithID, whose
// pointer leads into doc.lanes and must not be kept across changes to that list. Following means
// two things: an archive window reloads its newest page, while a live window is unpaused, marked
// as following and told to scroll. The selection is just a lane ID and an event ID, looked up
// among the visible events when it is used. Layout edits change the lane, signal it and end in
// markEditedAndSave.
LaneModel *WindowViewModel::laneWithID(const QUuid &laneID)
{
    const auto it = std::find_if(
        doc.lanes.begin(), doc.lanes.end(), [&](const LaneModel &l) { return l.id == laneID; });
    return it == doc.lanes.end() ? nullptr : &*it;
}

// Shares the search with the other overload; nothing is written, and the pointer goes out as const
// again.
const LaneModel *WindowViewModel::laneWithID(const QUuid &laneID) const
{
    return const_cast<WindowViewModel *>(this)->laneWithID(laneID);
}

// Searches only what the lane shows at this moment, so an event that is filtered out gives nullptr
// like an unknown one.
LogEventPtr WindowViewModel::visibleEventWithID(const LaneModel &lane, const QString &eventID) const
{
    const Events shown = visibleEvents(lane);
    const auto it = std::find_if(
        shown.begin(), shown.end(), [&](const LogEventPtr &e) { return e->id == eventID; });
    return it == shown.end() ? nullptr : *it;
}

// ---------------------------------------------------------------------------------------------
// Follow mode

void WindowViewModel::goLive()
{
    if (isArchive()) {
        forgetClearedLanes();
        // This local copy hides the member lanes, which holds the sessions, and keeps the loop
        // independent of changes the reload makes to the document.
        const QList<LaneModel> lanes = doc.lanes;
        for (const LaneModel &lane : lanes)
            reloadNewestArchivePage(lane.id);
        return;
    }
    unpauseWindowAndStart();
    const QList<LaneModel> before = doc.lanes;
    for (LaneModel &lane : doc.lanes)
        lane.isPaused = false;
    // Pressing this with no lane paused leaves the document as it was, so no edit is announced.
    if (before != doc.lanes)
        documentEdited(before);
    scheduleSave();
    // All lanes were unpaused above, but only the visible ones are set to follow.
    for (const LaneModel &lane : visibleLanes())
        setFollows(lane.id, true);
    // The number only has to change: a second call while lanes already follow still asks the views
    // to scroll.
    ++scrollToLive;
    emit scrollToLiveTokenChanged();
}

// In an archive this is no toggle, and each call loads the newest page. In a live window stopping
// clears just the follow mark, while starting also lifts the pause of the window and of the lane.
void WindowViewModel::toggleFollow(const QUuid &laneID)
{
    if (isArchive()) {
        forgetClearedLane(laneID);
        if (laneWithID(laneID))
            reloadNewestArchivePage(laneID);
        return;
    }
    if (const LaneSession *record = findLaneSession(laneID); record && record->followsLive) {
        stopFollowing(laneID);
        return;
    }
    unpauseWindowAndStart();
    if (LaneModel *lane = laneWithID(laneID)) {
        if (lane->isPaused) {
            lane->isPaused = false;
            emit documentChanged();
            laneFieldsEdited(laneID);
        }
        scheduleSave();
    }
    setFollows(laneID, true);
    bumpLaneScrollToken(laneID);
}

void WindowViewModel::stopFollowing(const QUuid &laneID)
{
    setFollows(laneID, false);
}

void WindowViewModel::startFollowing(const QUuid &laneID)
{
    setFollows(laneID, true);
}

void WindowViewModel::rescrollFollowedLanes()
{
    const QSet<QUuid> followed = followLiveLaneIDs();
    for (const QUuid &id : followed)
        bumpLaneScrollToken(id);
}

// An unknown lane and a lane that shows nothing both give nullopt.
std::optional<QString> WindowViewModel::lastVisibleEventID(const QUuid &laneID) const
{
    const LaneModel *lane = laneWithID(laneID);
    if (!lane)
        return std::nullopt;
    const Events shown = visibleEvents(*lane);
    if (shown.isEmpty())
        return std::nullopt;
    return shown.last()->id;
}

// ---------------------------------------------------------------------------------------------
// Selection and copying

WindowViewModel::SelectionBinding WindowViewModel::selectionBinding(const QUuid &laneID)
{
    // The two closures can outlive the view model. QPointer turns null when it is destroyed, after
    // which reads give an empty set and writes are dropped.
    QPointer<WindowViewModel> self(this);
    return {[self, laneID] { return self ? self->selectedEventIDs(laneID) : QSet<QString>{}; },
        [self, laneID](const QSet<QString> &ids) {
            if (self)
                self->setSelectedEventIDs(ids, laneID);
        }};
}

// Holds one ID at the most, since the selection belongs to the window; lanes other than the
// selected one get an empty set.
QSet<QString> WindowViewModel::selectedEventIDs(const QUuid &laneID) const
{
    if (isSelectionInLane(laneID))
        return {selection->eventID};
    return {};
}

void WindowViewModel::setSelectedEventIDs(const QSet<QString> &ids, const QUuid &laneID)
{
    // An empty set clears the selection only when this lane holds it. If a click in lane B makes
    // lane A report an empty set, B's selection stays.
    if (ids.isEmpty()) {
        if (isSelectionInLane(laneID))
            setSelectedLog(std::nullopt);
        return;
    }
    // The smallest ID, so that a set of several always picks the same one.
    const QString chosen = *std::min_element(ids.begin(), ids.end());
    setSelectedLog(WindowLogSelection{laneID, chosen});
}

bool WindowViewModel::isSelectionInLane(const QUuid &laneID) const
{
    return selection && selection->laneID == laneID;
}

// A given eventID takes the place of the selected one, but the lane must still hold the selection
// and the event must be visible in it.
std::optional<WindowViewModel::SelectedDetail> WindowViewModel::selectedDetail(
    const QUuid &laneID, const std::optional<QString> &eventID) const
{
    const LaneModel *lane = laneWithID(laneID);
    if (!lane || !isSelectionInLane(laneID))
        return std::nullopt;
    LogEventPtr event = visibleEventWithID(*lane, eventID.value_or(selection->eventID));
    if (!event)
        return std::nullopt;
    return SelectedDetail{*lane, std::move(event), 1};
}

void WindowViewModel::copySelectedLog()
{
    if (!selection || !services.clipboard)
        return;
    const LaneModel *lane = laneWithID(selection->laneID);
    if (!lane)
        return;
    const LogEventPtr event = visibleEventWithID(*lane, selection->eventID);
    if (!event)
        return;
    // Reached only with an event in hand, so a failed lookup leaves the clipboard's content alone.
    services.clipboard->clear();
    services.clipboard->setText(event->copyLineText());
}

// ---------------------------------------------------------------------------------------------
// Lane layout

void WindowViewModel::setLaneWidth(const QUuid &laneID, double width)
{
    LaneModel *lane = laneWithID(laneID);
    if (!lane)
        return;
    // An infinite width is as unusable as no number: it could never be written to the document.
    const double newWidth
        = std::isfinite(width) ? std::max(width, minimumLaneWidth) : minimumLaneWidth;
    // Signals go out only for a real change, but the save is scheduled either way.
    if (lane->width != newWidth) {
        lane->width = newWidth;
        emit documentChanged();
        emit laneChanged(laneID, LaneChange::Fields);
    }
    markEditedAndSave();
}

void WindowViewModel::toggleLaneVisibility(const QUuid &laneID)
{
    LaneModel *lane = laneWithID(laneID);
    if (!lane)
        return;
    lane->isVisible = !lane->isVisible;
    emit documentChanged();
    emit laneChanged(laneID, LaneChange::Fields);
    markEditedAndSave();
}

// Puts the lane before target, or last when there is none: with A, B, C, D, moving D before B
// gives A, D, B, C.
void WindowViewModel::moveLane(const QUuid &laneID, const std::optional<QUuid> &target)
{
    if (target && *target == laneID)
        return;
    QList<QUuid> sorted;
    for (const LaneModel &lane : lanesInOrder())
        sorted.append(lane.id);
    if (!sorted.contains(laneID) || (target && !sorted.contains(*target)))
        return;
    QList<QUuid> moved = sorted;
    moved.removeOne(laneID);
    // The target's index is taken after the removal. Moving A before C in A, B, C inserts at 1 and
    // gives B, A, C; the old index 2 would put A behind C.
    if (target)
        moved.insert(moved.indexOf(*target), laneID);
    else
        moved.append(laneID);
    // Dropping a lane in front of its right neighbour changes nothing and must not count as an
    // edit.
    if (moved == sorted)
        return;
    // Only the order fields are rewritten, from 0 upwards, which also closes gaps left by
    // removals. The lanes keep their places in doc.lanes.
    const QList<LaneModel> before = doc.lanes;
    for (qsizetype i = 0; i < moved.size(); ++i)
        laneWithID(moved[i])->order = i;
    documentEdited(before);
    markEditedAndSave();
}
