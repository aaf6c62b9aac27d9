// Paging a log archive into the lanes of an archive window.

#include "session/WindowViewModel.h"

#include "filter/PredicateCompiler.h"

#include <QFileInfo>
#include <algorithm>
#include <numeric>

// Fills the lanes with pages read from the archive file and keeps the rows on screen in step. A
// load is checked in `loadArchivePage` and read through the pager; `archivePageFinished` drops
// outdated answers, `mergeArchivePage` updates loading, edges and scroll state, and
// `spliceLaneBuffer` stores the entries and reports how the rows moved. Each lane's paging state
// lives in the `archive` cursor of its record, where the reported scroll positions decide which
// page a reload asks for. A change of the search text recompiles the lane's predicate and, in an
// archive window, reloads the lane after a delay.
bool WindowViewModel::archiveExists() const
{
    return doc.logArchivePath && !doc.logArchivePath->isEmpty()
        && QFileInfo::exists(*doc.logArchivePath);
}

void WindowViewModel::setArchiveMissing()
{
    setStreamError(LogArchiveError::missingArchive().description());
}

// There is no flag for this: the state is recognised by its error text, so it ends as soon as
// another stream error is set or a merged page clears the error.
bool WindowViewModel::isArchiveMissing() const
{
    return isArchive() && streamErrorText == LogArchiveError::missingArchive().description();
}

void WindowViewModel::cancelPageRead(const QUuid &laneID)
{
    // Uses `find` because `laneSession` would make a record for a lane that has none.
    if (const auto lane = lanes.find(laneID); lane != lanes.end())
        pager.cancel(lane->archive);
}

void WindowViewModel::setLoading(const QUuid &laneID, std::optional<LaneArchiveLoadKind> kind)
{
    // Clearing the mark of an unknown lane must not create a record for it.
    if (!kind && !lanes.contains(laneID))
        return;
    std::optional<LaneArchiveLoadKind> &loading = laneSession(laneID).archive.loading;
    if (loading == kind)
        return;
    loading = kind;
    emit laneChanged(laneID, LaneChange::Loading);
}

// An edge passed as nullopt keeps its value. Both edges share one signal, and an edge that was
// unset and becomes false counts as moved too.
void WindowViewModel::setEdges(
    const QUuid &laneID, std::optional<bool> start, std::optional<bool> end)
{
    LaneArchiveCursor &cursor = laneSession(laneID).archive;
    bool moved = false;
    if (start && cursor.reachedStart != start) {
        cursor.reachedStart = start;
        moved = true;
    }
    if (end && cursor.reachedEnd != end) {
        cursor.reachedEnd = end;
        moved = true;
    }
    if (moved)
        emit laneChanged(laneID, LaneChange::Edges);
}

void WindowViewModel::reloadNewestArchivePage(const QUuid &laneID)
{
    if (const LaneModel *lane = laneWithID(laneID))
        loadArchivePage(laneID, WindowArchivePager::newestPage(*lane));
}

void WindowViewModel::reloadArchivePageNearView(const QUuid &laneID)
{
    if (const LaneModel *lane = laneWithID(laneID))
        loadArchivePage(
            laneID, WindowArchivePager::pageNearView(*lane, laneSession(laneID).archive));
}

void WindowViewModel::loadArchiveForAllLanes()
{
    if (!isArchive())
        return;
    if (!archiveExists()) {
        setArchiveMissing();
        return;
    }
    // Walks a copy, since each load may emit signals whose receivers change the document's lanes.
    const QList<LaneModel> documentLanes = doc.lanes;
    for (const LaneModel &lane : documentLanes) {
        // A lane without a record counts as empty and is loaded.
        if (const LaneSession *record = findLaneSession(lane.id); record
            && (record->archive.cleared || !record->buffer.isEmpty() || record->archive.loading))
            continue;
        reloadNewestArchivePage(lane.id);
    }
}

void WindowViewModel::reloadArchiveLanes()
{
    // Comes first because `loadArchiveForAllLanes` passes over a lane that still carries the mark.
    forgetClearedLanes();
    const QList<LaneModel> documentLanes = doc.lanes;
    for (const LaneModel &lane : documentLanes)
        reloadArchivePageNearView(lane.id);
}

// Works out the anchor a reload near the view would use, without starting one or making a record;
// an unknown lane gets the archive's end.
LogArchiveAnchor WindowViewModel::archiveAnchor(const QUuid &laneID) const
{
    const LaneSession *record = findLaneSession(laneID);
    const LaneModel *lane = laneWithID(laneID);
    if (!record || !lane)
        return LogArchiveAnchor::end();
    return WindowArchivePager::pageNearView(*lane, record->archive).anchor;
}

void WindowViewModel::loadArchivePage(const QUuid &laneID, const LogArchiveAnchor &anchor,
    LaneArchiveLoadKind kind, qint64 pageLimit, qint64 totalLimit)
{
    loadArchivePage(laneID, WindowArchivePager::Request{anchor, kind, pageLimit, totalLimit});
}

void WindowViewModel::loadArchivePage(
    const QUuid &laneID, const WindowArchivePager::Request &request)
{
    if (!isArchive() || closed)
        return;
    if (!archiveExists()) {
        // A page still on its way would clear the message when it lands.
        cancelPageRead(laneID);
        setArchiveMissing();
        setLoading(laneID, std::nullopt);
        return;
    }
    const LaneModel *lane = laneWithID(laneID);
    if (!lane)
        return;
    const LogArchiveQuery query = WindowArchivePager::query(doc, *lane, request);
    // The read answers on this object's thread; a superseded or cancelled read is dropped by
    // the pager, so an old page never lands in a lane that moved on.
    pager.start(laneSession(laneID).archive, *doc.logArchivePath, query, this,
        [this, laneID, request](quint64 generation, const LogArchivePageResult &result) {
            archivePageFinished(laneID, generation, result, request);
        });
    // Set after the read has started, so this relies on the answer arriving later: an answer
    // delivered inside `start` would clear the mark first and leave the lane loading. When a newer
    // read replaces an older one, the mark takes the newer kind.
    setLoading(laneID, request.kind);
}

void WindowViewModel::archivePageFinished(const QUuid &laneID, quint64 generation,
    const LogArchivePageResult &result, const WindowArchivePager::Request &request)
{
    const auto lane = lanes.find(laneID);
    // An outdated answer leaves the loading mark alone, as that may already belong to a newer
    // read. The lane's existence is tested before its cursor is used.
    if (isCancellation(result) || lane == lanes.end()
        || !WindowArchivePager::isCurrent(lane->archive, generation) || closed)
        return;
    lane->archive.read.reset();
    // A failed read keeps the lane's entries and edges; only the error and the loading mark
    // change.
    if (!result) {
        setStreamError(result.error().archiveError().description());
        setLoading(laneID, std::nullopt);
        return;
    }
    mergeArchivePage(
        laneID, *result, request.anchor, request.kind, request.totalLimit, request.pageLimit);
}

void WindowViewModel::mergeArchivePage(const QUuid &laneID, const Events &page,
    const LogArchiveAnchor &anchor, LaneArchiveLoadKind kind, qint64 totalLimit, qint64 pageLimit)
{
    setLoading(laneID, std::nullopt);
    setStreamError(std::nullopt);

    const LaneArchiveCursor &cursor = laneSession(laneID).archive;
    const WindowArchivePager::Merged merged = WindowArchivePager::merge(
        laneBuffer(laneID), page, {anchor, kind, pageLimit, totalLimit}, cursor.visibleEventID);
    setEdges(laneID, merged.reachedStart, merged.reachedEnd);
    // The record is looked up again instead of reusing `cursor`: `setEdges` may emit, a receiver
    // may add a lane, and an insertion can move the records of a QHash.
    if (merged.pinnedToTail)
        laneSession(laneID).archive.pinnedToTail = merged.pinnedToTail;
    if (merged.scrollsToTail) {
        // Set before the token moves, because a view that answers the token at once with
        // `confirmTailPinned` would otherwise have its confirmation overwritten.
        laneSession(laneID).archive.awaitingTailPin = true;
        bumpLaneScrollToken(laneID);
    }
    if (merged.pinEventID)
        pinLaneScroll(laneID, *merged.pinEventID);
    spliceLaneBuffer(laneID, merged);
}

void WindowViewModel::spliceLaneBuffer(
    const QUuid &laneID, const WindowArchivePager::Merged &merged)
{
    LaneSession &lane = laneSession(laneID);
    // A replacing page is compared entry by entry, by pointer first and then by value; any other
    // page is unchanged when its four counts add up to 0. A lane without a buffer is never
    // unchanged, so even an empty page gives it one.
    const bool unchanged = lane.hasBuffer
        && (merged.replaced
                ? std::equal(merged.entries.cbegin(), merged.entries.cend(), lane.buffer.cbegin(),
                      lane.buffer.cend(),
                      [](const LogEventPtr &a, const LogEventPtr &b) { return a == b || *a == *b; })
                : merged.removedFromFront + merged.removedFromBack + merged.prepended
                        + merged.appended
                    == 0);
    // The same entries again: the rows shown stay as they are.
    if (unchanged)
        return;
    const LaneModel *model = laneWithID(laneID);
    std::optional<LaneDisplayCache> &cache = lane.display;
    // The rows follow the page only when they show the whole buffer as it was; an archive lane
    // shows every entry it holds, as its page came narrowed by the search already.
    const bool follows = isArchive() && !merged.replaced && model && cache
        && cache->key == displayCacheKey(*model) && cache->events.size() == lane.buffer.size();
    // Replaced only after `follows` is decided, since the display key includes the buffer's entry
    // count and last ID.
    lane.buffer = merged.entries;
    lane.hasBuffer = true;
    if (!follows) {
        lane.display.reset();
        emit laneRowsChanged(laneID, RowsDelta::whole());
    } else {
        const qsizetype kept
            = cache->events.size() - merged.removedFromFront - merged.removedFromBack;
        // The rows kept are moved along with their entries, so they must all be made.
        cache->madeRows();
        cache->events = merged.entries;
        // Cuts the front first, then the back by shrinking to `kept`. With rows a to e and one
        // removed at each end, `kept` is 3: the first cut leaves b to e, the resize leaves b to d.
        cache->rows.remove(0, merged.removedFromFront);
        cache->rows.resize(kept);
        QList<LogCellRow> before;
        before.reserve(kept + merged.prepended + merged.appended);
        // The prepended entries are the first ones of the merged list.
        for (qsizetype i = 0; i < merged.prepended; ++i)
            before.append(LogCellRow::make(*merged.entries.at(i), model->timestampFormat));
        before.append(std::move(cache->rows));
        cache->rows = std::move(before);
        // The appended entries are the last ones: with 10 entries of which 3 are appended, this
        // makes the rows of indexes 7, 8 and 9.
        for (qsizetype i = merged.entries.size() - merged.appended; i < merged.entries.size(); ++i)
            cache->rows.append(LogCellRow::make(*merged.entries.at(i), model->timestampFormat));
        // The lane shows its whole buffer, so each entry's position is simply its index, counted
        // from 0 again.
        cache->base = 0;
        cache->positions.resize(merged.entries.size());
        std::iota(cache->positions.begin(), cache->positions.end(), qint64(0));
        // Computed from the new buffer; with the old key the cache would no longer match the lane
        // and the rows would be made again.
        cache->key = displayCacheKey(*model);
        // Sent once buffer, rows and key agree, so a receiver can read the new rows straight away.
        // The record is not touched after this, as a receiver may change the records.
        emit laneRowsChanged(laneID,
            {.removedFromFront = merged.removedFromFront,
                .appended = merged.appended,
                .prepended = merged.prepended,
                .removedFromBack = merged.removedFromBack});
    }
    emit laneChanged(laneID, LaneChange::Entries);
    noteHasAnyEvents();
}

void WindowViewModel::pinLaneScroll(const QUuid &laneID, const QString &eventID)
{
    // The token rises with each pin, so pinning the same entry twice still yields two distinct
    // pins; the first token is 1.
    laneSession(laneID).scrollPin = LaneScrollPin{eventID, ++lastScrollPinToken};
    emit laneChanged(laneID, LaneChange::ScrollPin);
}

void WindowViewModel::recordArchiveScrollPosition(
    const QUuid &laneID, const std::optional<QString> &eventID, bool atTail)
{
    if (!isArchive())
        return;
    LaneArchiveCursor &cursor = laneSession(laneID).archive;
    // Stored even when no entry is given or the entry is not in the buffer.
    cursor.pinnedToTail = atTail;
    if (!eventID)
        return;
    const Events buffer = laneBuffer(laneID);
    const auto it = std::find_if(
        buffer.begin(), buffer.end(), [&](const LogEventPtr &e) { return e->id == *eventID; });
    // An entry the lane no longer holds leaves the previous ID and date in place, so the two keep
    // describing the same entry.
    if (it == buffer.end())
        return;
    cursor.visibleEventID = *eventID;
    cursor.visibleAnchorDate = (*it)->timestamp;
}

// Completes the wait that `mergeArchivePage` begins when a page scrolls the lane to its tail.
void WindowViewModel::confirmTailPinned(const QUuid &laneID)
{
    LaneArchiveCursor &cursor = laneSession(laneID).archive;
    cursor.awaitingTailPin = false;
    cursor.pinnedToTail = true;
}

// Takes the scroll geometry of the lane's list; the pager decides whether an edge is near enough
// to need a page, and without a request nothing happens.
void WindowViewModel::loadArchivePageAtEdge(
    const QUuid &laneID, double offset, double contentHeight, double viewportHeight)
{
    const LaneModel *lane = laneWithID(laneID);
    const LaneSession *record = findLaneSession(laneID);
    if (!isArchive() || !lane || !record)
        return;
    if (const auto request = WindowArchivePager::edgePage(
            *lane, record->archive, record->buffer, offset, contentHeight, viewportHeight))
        loadArchivePage(laneID, *request);
}

void WindowViewModel::setLocalSearchText(const QUuid &laneID, const QString &text)
{
    LaneModel *lane = laneWithID(laneID);
    if (!lane)
        return;
    const LaneModel before = *lane;
    lane->localSearchText = text;
    lane->fieldConfig.messageContains = text;
    // The search is the lane's message filter: the predicate is compiled with it now, as a
    // commit or the next launch would compile it, so that neither changes what the lane shows.
    bool predicateChanged = false;
    // A lane with a raw predicate keeps it; its search text does not enter the predicate.
    if (!lane->fieldConfig.usesRawPredicate) {
        const QString predicate = fieldModePredicate(lane->fieldConfig, lane->matchMode);
        predicateChanged = predicate != lane->predicate;
        lane->predicate = predicate;
    }
    if (!(before == *lane)) {
        emit documentChanged();
        emit laneChanged(laneID, LaneChange::Fields);
    }
    invalidateDisplayCache(laneID);
    scheduleSave();
    if (predicateChanged) {
        rebuildEvaluators();
        // A live lane is filtered again at once, while a paused one keeps the entries it has.
        // Archive lanes wait for the delayed reload below.
        if (!isArchive() && !lane->isPaused)
            refilterLane(laneID);
    }
    if (isArchive())
        scheduleArchiveSearch(laneID);
}

// Each call replaces the waiting task, so the delay counts from the last one: calls at 0, 200 and
// 400 ms lead to a single reload at 750 ms.
void WindowViewModel::scheduleArchiveSearch(const QUuid &laneID)
{
    std::optional<Scheduler::TaskID> &task = laneSession(laneID).archive.searchTask;
    if (task)
        services.scheduler->cancel(*task);
    task = services.scheduler->schedule(
        archiveSearchDebounce, this, [this, laneID] { archiveSearchTask(laneID); });
}

void WindowViewModel::archiveSearchTask(const QUuid &laneID)
{
    // The task has run, so its ID is dropped; the next search must not cancel a finished task.
    if (const auto lane = lanes.find(laneID); lane != lanes.end())
        lane->archive.searchTask.reset();
    // A search counts as loading on purpose, so it ends the emptied state the user asked for.
    forgetClearedLane(laneID);
    reloadArchivePageNearView(laneID);
}

void WindowViewModel::forgetClearedLane(const QUuid &laneID)
{
    const auto lane = lanes.find(laneID);
    if (lane == lanes.end() || !lane->archive.cleared)
        return;
    lane->archive.cleared = false;
    emit laneChanged(laneID, LaneChange::Cleared);
}

void WindowViewModel::forgetClearedLanes()
{
    LaneAnnouncements changes;
    for (auto it = lanes.begin(); it != lanes.end(); ++it) {
        // Reads and lowers the mark in one step, so only lanes that carried it are announced.
        if (std::exchange(it->archive.cleared, false))
            changes.append({it.key(), LaneChange::Cleared});
    }
    announce(changes);
}
