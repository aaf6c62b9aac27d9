// Adding, duplicating, removing and editing lanes, and the lane buffer steps those edits use.

#include "session/WindowViewModel.h"

#include "filter/FilterDiagnostic.h"
#include "filter/PredicateCompiler.h"
#include "filter/RawPredicateValidator.h"
#include "model/LaneColor.h"
#include "storage/AppSettings.h"

#include <QMetaObject>
#include <algorithm>

// Changes the window's set of lanes and their filters. A lane lives in two places: a LaneModel in
// doc.lanes, which belongs to the document, and a LaneSession found by the lane's ID, which holds
// its buffer, editing flag and snapshot. Adding, copying and removing change the model list first
// and the session record second, then rebuild the evaluators and schedule a save. Archive windows
// load a page for the lane, while live windows refill it from sessionBuffer. An edit runs from
// beginEditing, which takes a snapshot, to commitEdit or cancelEditing, which both finish it
// through forgetEditing.
void WindowViewModel::markEditedAndSave()
{
    setHasUserEdits(true);
    scheduleSave();
}

// Replaces the lane's entries as a whole. The display is reset before the signals go out, so a
// directly connected slot finds the new buffer and no leftover display.
void WindowViewModel::setLaneBuffer(const QUuid &laneID, Events events)
{
    LaneSession &lane = laneSession(laneID);
    lane.buffer = std::move(events);
    lane.hasBuffer = true;
    lane.display.reset();
    emit laneRowsChanged(laneID, RowsDelta::whole());
    emit laneChanged(laneID, LaneChange::Entries);
    noteHasAnyEvents();
}

void WindowViewModel::addLane()
{
    LaneModel lane;
    lane.id = QUuid::createUuid();
    lane.title = newLaneTitle;
    // FALSEPREDICATE matches no entry; it stands until commitEdit puts another predicate in its
    // place.
    lane.predicate = QStringLiteral("FALSEPREDICATE");
    const QString slate = laneHex(LaneColorPreset::Slate,
        laneColorScaleStep(LaneColorPreset::Slate, QStringLiteral("9")).value_or(QString()));
    lane.colorHex = laneColorHex(nearestLaneColorPreset(slate));
    lane.width = LaneModel::standardWidth;
    // After every existing lane, also when removals left the largest order above the count.
    lane.order = 0;
    // With orders 0, 1 and 5 the new lane gets 6; with no lanes it stays at 0.
    for (const LaneModel &other : std::as_const(doc.lanes))
        lane.order = std::max(lane.order, other.order + 1);
    lane.fieldConfig = FieldConfig::empty();
    lane.matchMode = MatchMode::Filtered;
    lane.timestampFormat = TimestampFormat::Time;
    lane.retentionHistoryLimit = AppSettings::currentDefaultLaneHistoryLimit();
    doc.lanes.append(lane);
    // Marks the still empty buffer as present, since trimLane skips a lane without one.
    laneSession(lane.id).hasBuffer = true;
    emit documentChanged();
    rebuildEvaluators();
    markEditedAndSave();
    if (isArchive())
        reloadNewestArchivePage(lane.id);
    // Only the ID is captured. Editing starts from the event loop, and if the lane is gone by then
    // beginEditing does nothing.
    const QUuid id = lane.id;
    QMetaObject::invokeMethod(this, [this, id] { beginEditingNewLane(id); }, Qt::QueuedConnection);
}

// Puts the copy directly after its source. With orders 0, 1 and 2 and the middle lane as source,
// the last lane moves to 3 and the copy takes 2.
void WindowViewModel::duplicateLane(const QUuid &laneID)
{
    const LaneModel *source = laneWithID(laneID);
    if (!source)
        return;
    LaneModel copy = *source;
    copy.id = QUuid::createUuid();
    copy.title = source->title + QStringLiteral(" copy");
    copy.order = source->order + 1;
    // The loop below detaches doc.lanes from before, and source then no longer points into the
    // live list, so its order is copied out first.
    const qint64 sourceOrder = source->order;
    const QList<LaneModel> before = doc.lanes;
    for (LaneModel &lane : doc.lanes) {
        if (lane.order > sourceOrder)
            ++lane.order;
    }
    doc.lanes.append(copy);
    laneSession(copy.id).hasBuffer = true;
    documentEdited(before);
    rebuildEvaluators();
    if (isArchive())
        reloadNewestArchivePage(copy.id);
    else
        refilterLane(copy.id);
    markEditedAndSave();
}

// A window keeps its last lane: with one lane left the call does nothing, just as for an unknown
// ID.
void WindowViewModel::removeLane(const QUuid &laneID)
{
    if (doc.lanes.size() <= 1 || !laneWithID(laneID))
        return;
    doc.lanes.removeIf([&](const LaneModel &lane) { return lane.id == laneID; });
    // Everything the session held for the lane goes with its record.
    if (const auto record = lanes.find(laneID); record != lanes.end()) {
        // Archive work is cancelled before the erase, because the handles needed for it live in
        // the record.
        pager.cancel(record->archive);
        if (record->archive.searchTask)
            services.scheduler->cancel(*record->archive.searchTask);
        // The flag is read before the record goes, and the signal follows the erase, so listeners
        // see the set without this lane.
        const bool wasEditing = record->editing;
        lanes.erase(record);
        if (wasEditing)
            emit editingLaneIDsChanged();
    }
    emit documentChanged();
    // The window's selection and keyboard focus never name a lane it no longer has.
    if (isSelectionInLane(laneID))
        setSelectedLog(std::nullopt);
    if (focusedLane == laneID)
        setFocusedLogListLaneID(std::nullopt);
    noteHasAnyEvents();
    rebuildEvaluators();
    markEditedAndSave();
}

// Takes the snapshot that cancelEditing restores. A second call during the same edit returns
// early, so the snapshot keeps the state from before the first change.
void WindowViewModel::beginEditing(const QUuid &laneID)
{
    const LaneModel *lane = laneWithID(laneID);
    if (!lane)
        return;
    LaneSession &record = laneSession(laneID);
    if (record.editing)
        return;
    record.editing = true;
    record.editSnapshot = *lane;
    emit editingLaneIDsChanged();
}

void WindowViewModel::beginEditingNewLane(const QUuid &laneID)
{
    beginEditing(laneID);
}

// Writes the snapshot back only when the lane differs from it. An untouched or removed lane goes
// straight to forgetEditing, without change signals.
void WindowViewModel::cancelEditing(const QUuid &laneID)
{
    const LaneSession *record = findLaneSession(laneID);
    if (record && record->editSnapshot) {
        if (LaneModel *lane = laneWithID(laneID); lane && !(*lane == *record->editSnapshot)) {
            *lane = *record->editSnapshot;
            emit documentChanged();
            laneFieldsEdited(laneID);
        }
    }
    forgetEditing(laneID);
}

// The exchange clears the flag and tells whether it was set, so the signal goes out only when an
// edit really ends.
void WindowViewModel::forgetEditing(const QUuid &laneID)
{
    const auto record = lanes.find(laneID);
    if (record == lanes.end())
        return;
    record->editSnapshot.reset();
    if (std::exchange(record->editing, false))
        emit editingLaneIDsChanged();
}

// Replaces the lane that has the draft's ID. Each message is returned before the lane is written,
// so a rejected draft leaves both the lane and its open edit as they were.
std::optional<QString> WindowViewModel::commitEdit(LaneModel draft, bool matchAll)
{
    const FilterAuthoringRole role
        = FilterAuthoringRole::lane(doc.baseFieldConfig, doc.baseUsesGlobalLogStream);
    if (auto message = FilterDiagnostic::firstErrorMessage(
            filterDiagnostics(draft.fieldConfig, draft.fieldConfig.usesRawPredicate, role)))
        return message;
    const bool raw = draft.fieldConfig.usesRawPredicate;
    draft.matchMode = matchAll ? MatchMode::All : MatchMode::Filtered;
    // A raw predicate is kept as typed. In field mode the text is derived again, so whatever
    // predicate the draft brought along is discarded.
    if (!raw)
        draft.predicate = fieldModePredicate(draft.fieldConfig, draft.matchMode);
    if (auto message = rawPredicateValidationError(draft.predicate))
        return message;
    draft.localSearchText = draft.fieldConfig.messageContains;
    draft.retentionHistoryLimit = LaneModel::normalizedHistoryLimit(draft.retentionHistoryLimit);
    LaneModel *lane = laneWithID(draft.id);
    if (!lane)
        return laneNotFoundText;
    const QUuid id = draft.id;
    // Compared before the move empties the draft. An unchanged draft sends no change signals here,
    // but still ends the edit and reloads the lane's entries.
    const bool changed = !(*lane == draft);
    *lane = std::move(draft);
    if (changed) {
        emit documentChanged();
        laneFieldsEdited(id);
    }
    forgetEditing(id);
    rebuildEvaluators();
    setHasUserEdits(true);
    if (isArchive()) {
        forgetClearedLane(id);
        reloadArchivePageNearView(id);
    } else {
        // The refill comes first, then the trim applies the history limit that this draft may have
        // changed.
        refilterLane(id);
        trimLane(id);
    }
    scheduleSave();
    return std::nullopt;
}

// Rebuilds a live lane from sessionBuffer. A lane whose predicate has an error is emptied, so it
// doesn't keep showing rows from an earlier predicate.
void WindowViewModel::refilterLane(const QUuid &laneID)
{
    const LaneModel *lane = laneWithID(laneID);
    if (!lane)
        return;
    if (const LaneSession *record = findLaneSession(laneID); record && record->predicateError) {
        setLaneBuffer(laneID, Events{});
        return;
    }
    QString undecided;
    Events refilled = refilledLaneBuffer(sessionBuffer, *lane, &undecided);
    if (!undecided.isEmpty())
        markUndecided({{laneID, undecided}});
    setLaneBuffer(laneID, std::move(refilled));
}

// Drops entries from the front of the buffer: 1200 entries with a limit of 1000 lose the first
// 200. The buffer is set again even when nothing is cut, so the row signals go out either way.
void WindowViewModel::trimLane(const QUuid &laneID)
{
    const LaneModel *lane = laneWithID(laneID);
    const LaneSession *record = findLaneSession(laneID);
    if (!lane || !record || !record->hasBuffer)
        return;
    Events events = record->buffer;
    const qint64 limit = LaneModel::normalizedHistoryLimit(lane->retentionHistoryLimit);
    if (events.size() > limit)
        events.remove(0, events.size() - limit);
    setLaneBuffer(laneID, std::move(events));
}
