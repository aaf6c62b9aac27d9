// Adding, duplicating, removing and editing lanes, and the lane buffer steps those edits use.

#include "session/WindowViewModel.h"

#include "filter/FilterDiagnostic.h"
#include "filter/RawPredicateValidator.h"
#include "model/LaneColor.h"

#include <QMetaObject>
#include <algorithm>

void WindowViewModel::markEditedAndSave()
{
    setHasUserEdits(true);
    scheduleSave();
}

void WindowViewModel::setLaneBuffer(const QUuid &laneID, Events events)
{
    buffers.insert(laneID, std::move(events));
    emit laneBufferChanged(laneID);
    invalidateDisplayCache(laneID);
}

void WindowViewModel::addLane()
{
    LaneModel lane;
    lane.id = QUuid::createUuid();
    lane.title = newLaneTitle;
    lane.predicate = QStringLiteral("FALSEPREDICATE");
    const QString slate = laneHex(LaneColorPreset::Slate,
                                  laneColorScaleStep(LaneColorPreset::Slate, QStringLiteral("9"))
                                      .value_or(QString()));
    lane.colorHex = laneColorHex(nearestLaneColorPreset(slate));
    lane.width = LaneModel::standardWidth;
    // After every existing lane, also when removals left the largest order above the count.
    lane.order = 0;
    for (const LaneModel &other : std::as_const(doc.lanes))
        lane.order = std::max(lane.order, other.order + 1);
    lane.fieldConfig = FieldConfig::empty();
    lane.matchMode = MatchMode::Filtered;
    lane.timestampFormat = TimestampFormat::Time;
    lane.retentionHistoryLimit =
        LaneModel::normalizedHistoryLimit(LaneModel::defaultHistoryLimit());
    doc.lanes.append(lane);
    emit documentChanged();
    buffers.insert(lane.id, {});
    emit laneBuffersChanged();
    rebuildEvaluators();
    markEditedAndSave();
    if (isArchive())
        reloadNewestArchivePage(lane.id);
    const QUuid id = lane.id;
    QMetaObject::invokeMethod(
        this, [this, id] { beginEditingNewLane(id); }, Qt::QueuedConnection);
}

void WindowViewModel::duplicateLane(const QUuid &laneID)
{
    const LaneModel *source = laneWithID(laneID);
    if (!source)
        return;
    LaneModel copy = *source;
    copy.id = QUuid::createUuid();
    copy.title = source->title + QStringLiteral(" copy");
    copy.order = source->order + 1;
    const qint64 sourceOrder = source->order;
    for (LaneModel &lane : doc.lanes) {
        if (lane.order > sourceOrder)
            ++lane.order;
    }
    doc.lanes.append(copy);
    emit documentChanged();
    buffers.insert(copy.id, {});
    emit laneBuffersChanged();
    rebuildEvaluators();
    if (isArchive())
        reloadNewestArchivePage(copy.id);
    else
        refilterLane(copy.id);
    markEditedAndSave();
}

void WindowViewModel::removeLane(const QUuid &laneID)
{
    if (doc.lanes.size() <= 1 || !laneWithID(laneID))
        return;
    doc.lanes.removeIf([&](const LaneModel &lane) { return lane.id == laneID; });
    emit documentChanged();
    if (buffers.remove(laneID))
        emit laneBuffersChanged();
    displayCache.remove(laneID);
    // The window's selection and keyboard focus never name a lane it no longer has.
    if (isSelectionInLane(laneID))
        setSelectedLog(std::nullopt);
    if (focusedLane == laneID)
        setFocusedLogListLaneID(std::nullopt);
    cancelPageRead(laneID);
    if (const auto task = archiveTasks.find(laneID); task != archiveTasks.end()) {
        services.scheduler->cancel(*task);
        archiveTasks.erase(task);
        emit archiveTasksChanged();
    }
    if (archiveLoading.remove(laneID))
        emit laneArchiveLoadingChanged();
    forgetClearedLane(laneID);
    forgetEditing(laneID);
    rebuildEvaluators();
    markEditedAndSave();
}

void WindowViewModel::beginEditing(const QUuid &laneID)
{
    const LaneModel *lane = laneWithID(laneID);
    if (!lane || editing.contains(laneID))
        return;
    editing.insert(laneID);
    emit editingLaneIDsChanged();
    snapshots.insert(laneID, *lane);
    emit editSnapshotsChanged();
}

void WindowViewModel::beginEditingNewLane(const QUuid &laneID)
{
    beginEditing(laneID);
}

void WindowViewModel::cancelEditing(const QUuid &laneID)
{
    if (const auto snapshot = snapshots.constFind(laneID); snapshot != snapshots.cend()) {
        if (LaneModel *lane = laneWithID(laneID)) {
            *lane = *snapshot;
            emit documentChanged();
        }
    }
    forgetEditing(laneID);
}

void WindowViewModel::forgetEditing(const QUuid &laneID)
{
    if (editing.remove(laneID))
        emit editingLaneIDsChanged();
    if (snapshots.remove(laneID))
        emit editSnapshotsChanged();
}

std::optional<QString> WindowViewModel::commitEdit(LaneModel draft, bool matchAll)
{
    const FilterAuthoringRole role =
        FilterAuthoringRole::lane(doc.baseFieldConfig, doc.baseUsesGlobalLogStream);
    if (auto message = FilterDiagnostic::firstErrorMessage(
            filterDiagnostics(draft.fieldConfig, draft.fieldConfig.usesRawPredicate, role)))
        return message;
    const bool raw = draft.fieldConfig.usesRawPredicate;
    draft.matchMode = matchAll ? MatchMode::All : MatchMode::Filtered;
    if (!raw)
        draft.predicate = LaneModel::fieldModePredicate(draft.fieldConfig, draft.matchMode);
    if (auto message = rawPredicateValidationError(draft.predicate))
        return message;
    draft.localSearchText = draft.fieldConfig.messageContains;
    draft.retentionHistoryLimit = LaneModel::normalizedHistoryLimit(draft.retentionHistoryLimit);
    LaneModel *lane = laneWithID(draft.id);
    if (!lane)
        return laneNotFoundText;
    const QUuid id = draft.id;
    *lane = std::move(draft);
    emit documentChanged();
    forgetEditing(id);
    rebuildEvaluators();
    setHasUserEdits(true);
    if (isArchive()) {
        forgetClearedLane(id);
        reloadArchivePageNearView(id);
    } else {
        refilterLane(id);
        trimLane(id);
    }
    scheduleSave();
    return std::nullopt;
}

void WindowViewModel::refilterLane(const QUuid &laneID)
{
    const LaneModel *lane = laneWithID(laneID);
    if (!lane)
        return;
    if (predicateErrors.contains(laneID)) {
        setLaneBuffer(laneID, Events{});
        return;
    }
    QString undecided;
    Events refilled = refilledLaneBuffer(sessionBuffer, *lane, &undecided);
    if (!undecided.isEmpty())
        markUndecided({{laneID, undecided}});
    setLaneBuffer(laneID, std::move(refilled));
}

void WindowViewModel::trimLane(const QUuid &laneID)
{
    const LaneModel *lane = laneWithID(laneID);
    const auto buffer = buffers.constFind(laneID);
    if (!lane || buffer == buffers.cend())
        return;
    Events events = *buffer;
    const qint64 limit = LaneModel::normalizedHistoryLimit(lane->retentionHistoryLimit);
    if (events.size() > limit)
        events.remove(0, events.size() - limit);
    setLaneBuffer(laneID, std::move(events));
}
