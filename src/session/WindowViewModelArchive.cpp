// Paging a log archive into the lanes of an archive window.

#include "session/WindowViewModel.h"

#include <QFileInfo>
#include <algorithm>

namespace {

qint64 edgePageLimit(qint64 limit)
{
    return limit > 1 ? limit / 2 : 1;
}

} // namespace

bool WindowViewModel::archiveExists() const
{
    return doc.logArchivePath && !doc.logArchivePath->isEmpty()
           && QFileInfo::exists(*doc.logArchivePath);
}

void WindowViewModel::setArchiveMissing()
{
    setStreamError(LogArchiveError::missingArchive().description());
}

bool WindowViewModel::isArchiveMissing() const
{
    return isArchive() && streamErrorText == LogArchiveError::missingArchive().description();
}

void WindowViewModel::cancelPageRead(const QUuid &laneID)
{
    // The generation moves on as well: a cancelled read may still complete with a page.
    if (auto read = pageReads.take(laneID)) {
        ++archiveGen[laneID];
        emit archiveGenerationChanged();
        read->cancel();
    }
}

void WindowViewModel::reloadNewestArchivePage(const QUuid &laneID)
{
    if (const LaneModel *lane = laneWithID(laneID))
        loadArchivePage(laneID, LogArchiveAnchor::end(), LaneArchiveLoadKind::Rescan,
                        lane->retentionHistoryLimit, lane->retentionHistoryLimit);
}

void WindowViewModel::reloadArchivePageNearView(const QUuid &laneID)
{
    if (const LaneModel *lane = laneWithID(laneID))
        loadArchivePage(laneID, archiveAnchor(laneID), LaneArchiveLoadKind::Rescan,
                        lane->retentionHistoryLimit, lane->retentionHistoryLimit);
}

void WindowViewModel::loadArchiveForAllLanes()
{
    if (!isArchive())
        return;
    if (!archiveExists()) {
        setArchiveMissing();
        return;
    }
    const QList<LaneModel> lanes = doc.lanes;
    for (const LaneModel &lane : lanes) {
        if (archiveCleared.contains(lane.id) || !buffers.value(lane.id).isEmpty()
            || archiveLoading.contains(lane.id))
            continue;
        reloadNewestArchivePage(lane.id);
    }
}

void WindowViewModel::reloadArchiveLanes()
{
    forgetClearedLanes();
    const QList<LaneModel> lanes = doc.lanes;
    for (const LaneModel &lane : lanes)
        reloadArchivePageNearView(lane.id);
}

LogArchiveAnchor WindowViewModel::archiveAnchor(const QUuid &laneID) const
{
    const auto tail = pinnedToTail.constFind(laneID);
    const auto date = visibleAnchorDate.constFind(laneID);
    if (tail != pinnedToTail.cend() && !*tail && date != visibleAnchorDate.cend())
        return LogArchiveAnchor::around(*date);
    return LogArchiveAnchor::end();
}

void WindowViewModel::loadArchivePage(const QUuid &laneID, const LogArchiveAnchor &anchor,
                                      LaneArchiveLoadKind kind, qint64 pageLimit,
                                      qint64 totalLimit)
{
    if (!isArchive() || closed)
        return;
    if (!archiveExists()) {
        // A page still on its way would clear the message when it lands.
        cancelPageRead(laneID);
        setArchiveMissing();
        if (archiveLoading.remove(laneID))
            emit laneArchiveLoadingChanged();
        return;
    }
    const LaneModel *lane = laneWithID(laneID);
    if (!lane)
        return;
    LogArchiveQuery query;
    query.predicate =
        LogArchiveQuery::combinedPredicate(doc.basePredicate, doc.baseUsesGlobalLogStream,
                                           lane->predicate,
                                           MessageSearch::predicate(lane->localSearchText));
    query.level = logStreamLevelFromRawValue(doc.streamLevel).value_or(LogStreamLevel::Debug);
    query.anchor = anchor;
    query.limit = std::max<qint64>(pageLimit, 1);

    cancelPageRead(laneID);
    const quint64 generation = ++archiveGen[laneID];
    emit archiveGenerationChanged();
    archiveLoading.insert(laneID, kind);
    emit laneArchiveLoadingChanged();
    if (!services.archiveReader)
        return;
    QPointer<WindowViewModel> self(this);
    // The read answers on this object's thread; a superseded or cancelled read is dropped there
    // by its generation, so an old page never lands in a lane that moved on.
    auto read = services.archiveReader->readEvents(
        *doc.logArchivePath, query, this,
        [self, laneID, generation, anchor, kind, totalLimit,
         pageLimit](const LogArchivePageResult &result) {
            if (self)
                self->archivePageFinished(laneID, generation, result, anchor, kind, totalLimit,
                                          pageLimit);
        });
    pageReads.insert(laneID, std::move(read));
    emit archiveTasksChanged();
}

void WindowViewModel::archivePageFinished(const QUuid &laneID, quint64 generation,
                                          const LogArchivePageResult &result,
                                          const LogArchiveAnchor &anchor,
                                          LaneArchiveLoadKind kind, qint64 totalLimit,
                                          qint64 pageLimit)
{
    if (isCancellation(result) || archiveGen.value(laneID) != generation || closed)
        return;
    pageReads.remove(laneID);
    if (!result) {
        setStreamError(result.error().archiveError().description());
        if (archiveLoading.remove(laneID))
            emit laneArchiveLoadingChanged();
        return;
    }
    mergeArchivePage(laneID, *result, anchor, kind, totalLimit, pageLimit);
}

void WindowViewModel::mergeArchivePage(const QUuid &laneID, const Events &page,
                                       const LogArchiveAnchor &anchor, LaneArchiveLoadKind kind,
                                       qint64 totalLimit, qint64 pageLimit)
{
    const qint64 cap = std::max<qint64>(totalLimit, 1);
    if (archiveLoading.remove(laneID))
        emit laneArchiveLoadingChanged();
    setStreamError(std::nullopt);

    const Events existing = buffers.value(laneID);
    const std::optional<QString> remembered =
        visibleEventID.contains(laneID) ? std::optional(visibleEventID.value(laneID))
                                        : std::nullopt;
    const bool shortPage = page.size() < pageLimit;
    Events merged;
    auto setFlag = [this](QHash<QUuid, bool> &flags, const QUuid &id, bool value,
                          void (WindowViewModel::*changed)()) {
        flags.insert(id, value);
        emit(this->*changed)();
    };
    if (kind == LaneArchiveLoadKind::Rescan) {
        merged = page.mid(0, cap);
        const bool fewer = page.size() < cap;
        switch (anchor.kind()) {
        case LogArchiveAnchor::Kind::End:
            setFlag(reachedArchiveEnd, laneID, true, &WindowViewModel::laneReachedArchiveEndChanged);
            setFlag(reachedArchiveStart, laneID, fewer,
                    &WindowViewModel::laneReachedArchiveStartChanged);
            setFlag(pinnedToTail, laneID, true, &WindowViewModel::lanePinnedToTailChanged);
            awaitingTailPin.insert(laneID);
            emit laneAwaitingTailPinChanged();
            bumpLaneScrollToken(laneID);
            break;
        case LogArchiveAnchor::Kind::Around:
            setFlag(reachedArchiveStart, laneID, fewer,
                    &WindowViewModel::laneReachedArchiveStartChanged);
            setFlag(reachedArchiveEnd, laneID, fewer, &WindowViewModel::laneReachedArchiveEndChanged);
            setFlag(pinnedToTail, laneID, false, &WindowViewModel::lanePinnedToTailChanged);
            if (const auto id = lastEventID(merged, anchor.date()))
                pinLaneScroll(laneID, *id);
            break;
        case LogArchiveAnchor::Kind::Before:
        case LogArchiveAnchor::Kind::After:
            break;
        }
    } else {
        QSet<QString> seen;
        seen.reserve(existing.size());
        for (const LogEventPtr &event : existing)
            seen.insert(event->id);
        Events unseen;
        for (const LogEventPtr &event : page) {
            if (!seen.contains(event->id))
                unseen.append(event);
        }
        const bool reached = unseen.isEmpty() || shortPage;
        if (kind == LaneArchiveLoadKind::NewerEdge) {
            merged = existing + unseen;
            if (merged.size() > cap) {
                merged.remove(0, merged.size() - cap);
                setFlag(reachedArchiveStart, laneID, false,
                        &WindowViewModel::laneReachedArchiveStartChanged);
            }
            setFlag(reachedArchiveEnd, laneID, reached,
                    &WindowViewModel::laneReachedArchiveEndChanged);
        } else {
            merged = unseen + existing;
            if (merged.size() > cap) {
                merged.resize(cap);
                setFlag(reachedArchiveEnd, laneID, false,
                        &WindowViewModel::laneReachedArchiveEndChanged);
            }
            setFlag(reachedArchiveStart, laneID, reached,
                    &WindowViewModel::laneReachedArchiveStartChanged);
        }
        if (remembered && std::any_of(merged.begin(), merged.end(), [&](const LogEventPtr &e) {
                return e->id == *remembered;
            }))
            pinLaneScroll(laneID, *remembered);
    }
    setLaneBuffer(laneID, std::move(merged));
}

void WindowViewModel::pinLaneScroll(const QUuid &laneID, const QString &eventID)
{
    scrollPins.insert(laneID, LaneScrollPin{eventID, ++lastScrollPinToken});
    emit laneScrollPinsChanged();
}

void WindowViewModel::recordArchiveScrollPosition(const QUuid &laneID,
                                                  const std::optional<QString> &eventID,
                                                  bool atTail)
{
    if (!isArchive())
        return;
    pinnedToTail.insert(laneID, atTail);
    emit lanePinnedToTailChanged();
    if (!eventID)
        return;
    const Events buffer = buffers.value(laneID);
    const auto it = std::find_if(buffer.begin(), buffer.end(),
                                 [&](const LogEventPtr &e) { return e->id == *eventID; });
    if (it == buffer.end())
        return;
    visibleEventID.insert(laneID, *eventID);
    emit laneVisibleEventIDChanged();
    visibleAnchorDate.insert(laneID, (*it)->timestamp);
    emit laneVisibleAnchorDateChanged();
}

void WindowViewModel::confirmTailPinned(const QUuid &laneID)
{
    if (awaitingTailPin.remove(laneID))
        emit laneAwaitingTailPinChanged();
    pinnedToTail.insert(laneID, true);
    emit lanePinnedToTailChanged();
}

void WindowViewModel::loadArchivePageAtEdge(const QUuid &laneID, double offset,
                                            double contentHeight, double viewportHeight)
{
    if (!isArchive() || archiveCleared.contains(laneID) || awaitingTailPin.contains(laneID)
        || archiveLoading.contains(laneID) || !(contentHeight > viewportHeight + 0.5))
        return;
    const LaneModel *lane = laneWithID(laneID);
    if (!lane)
        return;
    const double threshold = std::max(0.15 * viewportHeight, 48.0);
    const qint64 limit = lane->retentionHistoryLimit;
    const Events buffer = buffers.value(laneID);
    if (offset <= threshold && !reachedArchiveStart.value(laneID)) {
        if (!buffer.isEmpty()) {
            const LogEventPtr &first = buffer.first();
            loadArchivePage(laneID, LogArchiveAnchor::before({first->timestamp, first->id}),
                            LaneArchiveLoadKind::OlderEdge, edgePageLimit(limit), limit);
        }
        return;
    }
    if (contentHeight - offset - viewportHeight <= threshold && !reachedArchiveEnd.value(laneID)
        && !buffer.isEmpty()) {
        const LogEventPtr &last = buffer.last();
        loadArchivePage(laneID, LogArchiveAnchor::after({last->timestamp, last->id}),
                        LaneArchiveLoadKind::NewerEdge, edgePageLimit(limit), limit);
    }
}

void WindowViewModel::setLocalSearchText(const QUuid &laneID, const QString &text)
{
    LaneModel *lane = laneWithID(laneID);
    if (!lane)
        return;
    lane->localSearchText = text;
    lane->fieldConfig.messageContains = text;
    // The search is the lane's message filter: the predicate is compiled with it now, as a
    // commit or the next launch would compile it, so that neither changes what the lane shows.
    bool predicateChanged = false;
    if (!lane->fieldConfig.usesRawPredicate) {
        const QString predicate = LaneModel::fieldModePredicate(lane->fieldConfig, lane->matchMode);
        predicateChanged = predicate != lane->predicate;
        lane->predicate = predicate;
    }
    emit documentChanged();
    invalidateDisplayCache(laneID);
    scheduleSave();
    if (predicateChanged) {
        rebuildEvaluators();
        if (!isArchive() && !lane->isPaused)
            refilterLane(laneID);
    }
    if (isArchive())
        scheduleArchiveSearch(laneID);
}

void WindowViewModel::scheduleArchiveSearch(const QUuid &laneID)
{
    if (const auto task = archiveSearchTasks.find(laneID); task != archiveSearchTasks.end())
        services.scheduler->cancel(*task);
    archiveSearchTasks.insert(laneID,
                              services.scheduler->schedule(archiveSearchDebounce, this,
                                                           [this, laneID] {
                                                               archiveSearchTask(laneID);
                                                           }));
    emit archiveTasksChanged();
}

void WindowViewModel::archiveSearchTask(const QUuid &laneID)
{
    forgetClearedLane(laneID);
    reloadArchivePageNearView(laneID);
}

void WindowViewModel::forgetClearedLane(const QUuid &laneID)
{
    if (archiveCleared.remove(laneID))
        emit laneArchiveClearedChanged();
}

void WindowViewModel::forgetClearedLanes()
{
    if (archiveCleared.isEmpty())
        return;
    archiveCleared.clear();
    emit laneArchiveClearedChanged();
}
