/*
 * Runs one log window's session: it holds the window document and a record per lane, streams or
 * cancels log reading, and tells views what changed. Live lines arrive from the streamer, wait in
 * a queue, and are drained in batches into the session buffer and the lane buffers. After each
 * batch the cached rows are advanced before the signals go out. Streams and saves carry a
 * generation number, so a late answer from an overtaken one is ignored. Saves are delayed and
 * merged, and closing the session ends streaming and then saves or removes the document.
 */
#include "session/WindowViewModel.h"

#include "base/ReleaseElsewhere.h"
#include "filter/PredicateCompiler.h"
#include "filter/PredicateText.h"
#include "sources/ChildProcess.h"
#include "sources/ToolPaths.h"
#include "storage/WindowNames.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace {

const QString disableStreamingVariable = QStringLiteral("QUILLMERE_DISABLE_STREAMING");

} // namespace

// The pager is built from the services member, not from the moved-from parameter, so services has
// to be initialised before it. The document is normalised and stored before the records and
// evaluators are made, because both are derived from its lanes.
WindowViewModel::WindowViewModel(const WindowState &document, Services s, QObject *parent)
    : QObject(parent)
    , services(std::move(s))
    , pager(services.archiveReader)
{
    Q_ASSERT(services.store && services.logStreamer && services.scheduler && services.settings
        && services.environment);
    // A caller may leave the runner path empty. The default is a function, so the tool path is
    // looked up when a simulator stream starts and not when the window is created.
    if (!services.simulatorRunnerPath)
        services.simulatorRunnerPath = [] { return ToolPaths::simulatorRunner(); };

    Normalised normalised = normalise(document);
    doc = std::move(normalised.document);
    for (const LaneModel &lane : doc.lanes) {
        LaneSession &record = laneSession(lane.id);
        record.hasBuffer = true;
        record.followsLive = lane.isVisible;
    }
    rebuildEvaluators();
    if (normalised.asksForSave)
        scheduleSave();
}

// Nothing to cancel here: closing the window has already stopped or performed every job, and
// jobs still scheduled are bound to this object and are dropped with it.
WindowViewModel::~WindowViewModel() = default;

// ---------------------------------------------------------------------------------------------
// The lanes' records

WindowViewModel::LaneSession &WindowViewModel::laneSession(const QUuid &laneID)
{
    // Inserts a default record when the ID is new. Code that loops over the records or only reads
    // them should use findLaneSession, since an insertion can disturb the loop and leaves a record
    // for a lane nobody asked to create.
    return lanes[laneID];
}

// Returns null for an unknown lane and never creates a record. The pointer refers into the
// container, so use it before anything adds or removes lanes.
const WindowViewModel::LaneSession *WindowViewModel::findLaneSession(const QUuid &laneID) const
{
    const auto found = lanes.constFind(laneID);
    return found == lanes.cend() ? nullptr : &*found;
}

// Builds a map from the records for which pick returns a value. A lane whose optional is empty is
// left out altogether, so callers can tell "not known" from a value such as false or 0.
template <typename T, typename Pick> QHash<QUuid, T> WindowViewModel::gatherLanes(Pick pick) const
{
    QHash<QUuid, T> gathered;
    for (auto it = lanes.cbegin(); it != lanes.cend(); ++it) {
        if (std::optional<T> value = pick(*it))
            gathered.insert(it.key(), std::move(*value));
    }
    return gathered;
}

QSet<QUuid> WindowViewModel::lanesWhere(bool (*test)(const LaneSession &)) const
{
    QSet<QUuid> ids;
    for (auto it = lanes.cbegin(); it != lanes.cend(); ++it) {
        if (test(*it))
            ids.insert(it.key());
    }
    return ids;
}

WindowViewModel::Events WindowViewModel::laneBuffer(const QUuid &laneID) const
{
    const LaneSession *lane = findLaneSession(laneID);
    return lane ? lane->buffer : Events{};
}

QHash<QUuid, WindowViewModel::Events> WindowViewModel::laneBuffers() const
{
    return gatherLanes<Events>([](const LaneSession &lane) {
        // A lane with an empty buffer is still listed as long as it owns one; hasBuffer, not the
        // number of entries, decides.
        return lane.hasBuffer ? std::optional(lane.buffer) : std::nullopt;
    });
}

QSet<QUuid> WindowViewModel::followLiveLaneIDs() const
{
    return lanesWhere([](const LaneSession &lane) { return lane.followsLive; });
}

QHash<QUuid, qint64> WindowViewModel::laneScrollToLiveToken() const
{
    return gatherLanes<qint64>([](const LaneSession &lane) { return lane.scrollToLiveToken; });
}

QHash<QUuid, QString> WindowViewModel::predicateErrorByLane() const
{
    return gatherLanes<QString>([](const LaneSession &lane) { return lane.predicateError; });
}

QHash<QUuid, LaneArchiveLoadKind> WindowViewModel::laneArchiveLoading() const
{
    return gatherLanes<LaneArchiveLoadKind>(
        [](const LaneSession &lane) { return lane.archive.loading; });
}

QHash<QUuid, LaneScrollPin> WindowViewModel::laneScrollPins() const
{
    return gatherLanes<LaneScrollPin>([](const LaneSession &lane) { return lane.scrollPin; });
}

QSet<QUuid> WindowViewModel::laneArchiveCleared() const
{
    return lanesWhere([](const LaneSession &lane) { return lane.archive.cleared; });
}

QHash<QUuid, bool> WindowViewModel::laneReachedArchiveStart() const
{
    return gatherLanes<bool>([](const LaneSession &lane) { return lane.archive.reachedStart; });
}

QHash<QUuid, bool> WindowViewModel::laneReachedArchiveEnd() const
{
    return gatherLanes<bool>([](const LaneSession &lane) { return lane.archive.reachedEnd; });
}

QHash<QUuid, LogArchiveTime> WindowViewModel::laneVisibleAnchorDate() const
{
    return gatherLanes<LogArchiveTime>(
        [](const LaneSession &lane) { return lane.archive.visibleAnchorDate; });
}

QHash<QUuid, QString> WindowViewModel::laneVisibleEventID() const
{
    return gatherLanes<QString>(
        [](const LaneSession &lane) { return lane.archive.visibleEventID; });
}

QHash<QUuid, bool> WindowViewModel::lanePinnedToTail() const
{
    return gatherLanes<bool>([](const LaneSession &lane) { return lane.archive.pinnedToTail; });
}

QSet<QUuid> WindowViewModel::laneAwaitingTailPin() const
{
    return lanesWhere([](const LaneSession &lane) { return lane.archive.awaitingTailPin; });
}

QSet<QUuid> WindowViewModel::editingLaneIDs() const
{
    return lanesWhere([](const LaneSession &lane) { return lane.editing; });
}

QHash<QUuid, LaneModel> WindowViewModel::editSnapshots() const
{
    return gatherLanes<LaneModel>([](const LaneSession &lane) { return lane.editSnapshot; });
}

// ---------------------------------------------------------------------------------------------
// Small setters that notify only on a real change.

template <typename T>
void WindowViewModel::assign(T &member, T value, void (WindowViewModel::*changed)())
{
    // The member is updated before the signal, so a receiver that reads the property back sees the
    // new value. Setting an equal value emits nothing, which also stops two objects that mirror
    // each other from signalling endlessly.
    if (member == value)
        return;
    member = std::move(value);
    emit(this->*changed)();
}

void WindowViewModel::setStreamError(std::optional<QString> value)
{
    assign(streamErrorText, std::move(value), &WindowViewModel::streamErrorChanged);
}

void WindowViewModel::setSaveError(std::optional<QString> value)
{
    assign(saveErrorValue, std::move(value), &WindowViewModel::saveErrorChanged);
}

void WindowViewModel::setHasUserEdits(bool value)
{
    assign(userEdits, value, &WindowViewModel::hasUserEditsChanged);
}

void WindowViewModel::setIsStreaming(bool value)
{
    assign(streaming, value, &WindowViewModel::isStreamingChanged);
}

void WindowViewModel::setStreamStopRequested(bool value)
{
    // Emits no signal: the flag is only read back when the stream's end is handled.
    stopRequested = value;
}

void WindowViewModel::setSimulatorDisconnected(bool value)
{
    assign(simDisconnected, value, &WindowViewModel::simulatorDisconnectedChanged);
}

void WindowViewModel::setSimulatorDisconnectPrompt(bool value)
{
    assign(simDisconnectPrompt, value, &WindowViewModel::simulatorDisconnectPromptChanged);
}

void WindowViewModel::setSelectedLog(std::optional<WindowLogSelection> value)
{
    assign(selection, std::move(value), &WindowViewModel::selectedLogChanged);
}

void WindowViewModel::setFocusedLogListLaneID(std::optional<QUuid> laneID)
{
    assign(focusedLane, std::move(laneID), &WindowViewModel::focusedLogListLaneIDChanged);
}

void WindowViewModel::onOpenBaseFilterSheet()
{
    emit openBaseFilterSheetRequested();
}

void WindowViewModel::bumpStreamGeneration()
{
    // Callbacks capture this number when a stream starts and compare it on arrival. Raising it
    // makes all earlier callbacks stale at once, without having to disconnect them.
    ++streamGen;
}

void WindowViewModel::bumpIngestGeneration()
{
    ++ingestGen;
}

void WindowViewModel::bumpSaveGeneration()
{
    ++saveGen;
}

void WindowViewModel::bumpLaneScrollToken(const QUuid &laneID)
{
    // The token is a counter, not a flag: the first request gives 1, the next 2, so two requests
    // in a row are still two distinct values to an observer.
    std::optional<qint64> &token = laneSession(laneID).scrollToLiveToken;
    token = token.value_or(0) + 1;
    emit laneChanged(laneID, LaneChange::ScrollToLive);
}

void WindowViewModel::setFollows(const QUuid &laneID, bool follows)
{
    // Turning following off for a lane without a record is already true, so no record is made for
    // it. Turning it on does create one.
    if (!follows && !lanes.contains(laneID))
        return;
    bool &mark = laneSession(laneID).followsLive;
    if (mark == follows)
        return;
    mark = follows;
    emit laneChanged(laneID, LaneChange::Follow);
}

// Compares the lanes as they were with the current ones, matched by ID and not by position, so
// reordering the list alone reports no field changes. A lane that was just added has no old
// version and gets no field signal here. The document must already hold the new state when this is
// called.
void WindowViewModel::documentEdited(const QList<LaneModel> &before)
{
    emit documentChanged();
    for (const LaneModel &lane : std::as_const(doc.lanes)) {
        const auto old = std::find_if(
            before.cbegin(), before.cend(), [&](const LaneModel &l) { return l.id == lane.id; });
        if (old != before.cend() && !(*old == lane))
            laneFieldsEdited(lane.id);
    }
}

void WindowViewModel::laneFieldsEdited(const QUuid &laneID)
{
    emit laneChanged(laneID, LaneChange::Fields);
    // Rows show the search and the timestamp format; a view holding them reads them again.
    const LaneSession *record = findLaneSession(laneID);
    const LaneModel *lane = laneWithID(laneID);
    if (!record || !lane || !record->display)
        return;
    const LaneDisplayCacheKey &key = record->display->key;
    // Only the two fields that shape the rows drop the cache. Renaming a lane, for example,
    // changes its fields but leaves its rows alone, so views need not reload them.
    if (key.searchText != lane->localSearchText || key.timestampFormat != lane->timestampFormat) {
        record->display.reset();
        emit laneRowsChanged(laneID, RowsDelta::whole());
    }
}

void WindowViewModel::announce(const LaneAnnouncements &changes)
{
    // Callers collect changes while looping over the records and announce them afterwards. A
    // receiver may add or remove lanes, which must not happen during that loop.
    for (const auto &[laneID, what] : changes)
        emit laneChanged(laneID, what);
}

void WindowViewModel::noteHasAnyEvents()
{
    assign(anyEvents, hasAnyEvents(), &WindowViewModel::hasAnyEventsChanged);
}

void WindowViewModel::unpauseWindowAndStart()
{
    // The window's pause must be lifted first, because startStreaming returns at once while it is
    // set. The save is scheduled even if the window was not paused: the callers may have changed
    // the lanes' own pause flags.
    if (doc.isPaused) {
        doc.isPaused = false;
        emit documentChanged();
    }
    scheduleSave();
    startStreaming();
}

void WindowViewModel::rebuildEvaluators()
{
    // Compiles the evaluators afresh, then corrects them for lanes marked undecided. Such a lane
    // loses its evaluator and shows the recorded message instead. Once its predicate text differs
    // from the recorded one, or the lane has left the document, the mark is dropped and the fresh
    // result counts.
    LanePredicateEvaluator::Evaluators built = LanePredicateEvaluator::makeEvaluators(doc.lanes);
    // An undecided lane stays so while it keeps the predicate that was undecided.
    for (auto it = lanes.begin(); it != lanes.end(); ++it) {
        std::optional<UndecidedPredicate> &undecided = it->undecided;
        if (!undecided)
            continue;
        const LaneModel *lane = laneWithID(it.key());
        if (!lane || lane->predicate != undecided->predicate) {
            undecided.reset();
            continue;
        }
        built.evaluators.removeIf(
            [&](const LanePredicateEvaluator &e) { return e.laneID == it.key(); });
        built.errorByLane.insert(it.key(), undecided->message);
    }
    laneEvaluators = std::move(built.evaluators);
    // The set joins lanes with a new error and all lanes with a record. Without the second group,
    // a lane whose error has just gone away would keep showing the old one. The IDs are copied so
    // that the loop below does not depend on the records, which it and its receivers may change.
    QSet<QUuid> ids(built.errorByLane.keyBegin(), built.errorByLane.keyEnd());
    for (auto it = lanes.cbegin(); it != lanes.cend(); ++it)
        ids.insert(it.key());
    for (const QUuid &id : std::as_const(ids)) {
        const auto error = built.errorByLane.constFind(id);
        std::optional<QString> value
            = error == built.errorByLane.cend() ? std::nullopt : std::optional(*error);
        const LaneSession *record = findLaneSession(id);
        if (value == (record ? record->predicateError : std::optional<QString>()))
            continue;
        laneSession(id).predicateError = std::move(value);
        emit laneChanged(id, LaneChange::PredicateError);
    }
}

void WindowViewModel::markUndecided(const QHash<QUuid, QString> &messages)
{
    bool changed = false;
    for (auto it = messages.cbegin(); it != messages.cend(); ++it) {
        const LaneModel *lane = laneWithID(it.key());
        if (!lane)
            continue;
        // The predicate is stored with the message so that rebuildEvaluators can tell whether the
        // user has edited it since. The rebuild runs once after the loop, however many lanes were
        // marked.
        laneSession(it.key()).undecided = UndecidedPredicate{lane->predicate, it.value()};
        changed = true;
    }
    if (changed)
        rebuildEvaluators();
}

// ---------------------------------------------------------------------------------------------
// Document and lifecycle

WindowViewModel::Normalised WindowViewModel::normalise(WindowState state)
{
    // Brings a document into the form the session relies on. The base predicate is synchronised
    // before it is tested, so the test sees the final text. An archive document without a
    // meaningful base predicate is switched to the global stream, and a save is asked for only if
    // that switch was off before: off becomes on and asks, already on does not.
    recompilePredicates(state.lanes);
    state.syncBasePredicate();
    const bool archive = state.logSource == SessionLogSource::logArchive;
    const bool candidate = archive && !state.baseUsesGlobalLogStream;
    if (archive && !isMeaningfulPredicate(state.basePredicate))
        state.baseUsesGlobalLogStream = true;
    const bool asks = candidate && state.baseUsesGlobalLogStream;
    return {std::move(state), asks};
}

bool WindowViewModel::isArchive() const
{
    return doc.logSource == SessionLogSource::logArchive;
}

bool WindowViewModel::mayStreamByBaseFilter() const
{
    // A stream without a usable filter starts only if the document explicitly asks for the global
    // stream.
    return isMeaningfulPredicate(doc.basePredicate) || doc.baseUsesGlobalLogStream;
}

// Returns false and changes nothing when the trimmed name is empty, unchanged or taken. A name
// made of the untitled prefix and a number is checked against all window names and is refused for
// a saved layout; any other name is checked against saved layouts only. Taking such an ordinary
// name turns the window into a saved layout, which decides in closeSession whether its file is
// kept.
bool WindowViewModel::rename(const QString &proposed)
{
    assertOwnThread();
    const QString name = proposed.trimmed();
    if (name.isEmpty() || name == doc.name)
        return false;
    const bool untitled = numericNameSuffix(name, WindowNames::untitledPrefix).has_value();
    if (untitled) {
        if (doc.isSavedLayout || services.store->windowNames(doc.id).contains(name))
            return false;
    } else if (services.store->savedLayoutNames(doc.id).contains(name)) {
        return false;
    }
    doc.name = name;
    doc.isSavedLayout = !untitled;
    emit documentChanged();
    setHasUserEdits(true);
    scheduleSave();
    return true;
}

void WindowViewModel::replaceDocument(const WindowState &state)
{
    assertOwnThread();
    Normalised normalised = normalise(state);
    // Compared after normalising, so a document that differs only in what normalise would correct
    // counts as unchanged and sends no signals. The new document is in place before documentEdited
    // runs.
    const bool changed = !(doc == normalised.document);
    const QList<LaneModel> before = std::exchange(doc, std::move(normalised.document)).lanes;
    if (changed)
        documentEdited(before);
    if (normalised.asksForSave)
        scheduleSave();
}

void WindowViewModel::resetSession()
{
    assertOwnThread();
    bumpIngestGeneration();
    // Cancelling the flush leaves a drain owed, so the queue has to be emptied right after it. The
    // owed drain then finds none of the old entries to put into the fresh buffers.
    cancelFlushTask();
    pending.clear();
    cancelArchiveTasks();
    setStreamError(std::nullopt);

    sessionBuffer = {};
    QSet<QUuid> inDocument;
    for (const LaneModel &lane : std::as_const(doc.lanes))
        inDocument.insert(lane.id);
    // Every lane of the document gets its record before the next loop, which walks the records and
    // must not insert into them.
    for (const LaneModel &lane : std::as_const(doc.lanes))
        laneSession(lane.id);
    LaneAnnouncements changes;
    for (auto it = lanes.begin(); it != lanes.end(); ++it) {
        const QUuid &id = it.key();
        LaneSession &lane = *it;
        LaneChanges what;
        if (!lane.buffer.isEmpty())
            what |= LaneChange::Entries;
        lane.buffer = {};
        // A record whose lane has left the document stays, but without a buffer, so later batches
        // pass it by.
        lane.hasBuffer = inDocument.contains(id);
        LaneArchiveCursor &cursor = lane.archive;
        if (cursor.cleared)
            what |= LaneChange::Cleared;
        if (cursor.reachedStart || cursor.reachedEnd)
            what |= LaneChange::Edges;
        // Its read was cancelled above; the pager's generations never repeat, so a fresh
        // cursor cannot take that read's answer.
        cursor = LaneArchiveCursor();
        if (lane.scrollPin)
            what |= LaneChange::ScrollPin;
        lane.scrollPin.reset();
        // An archive window follows no lane; a live one follows every visible lane again, and
        // keeps following the lanes it followed before.
        bool follows = lane.followsLive;
        // For example, a hidden lane that was following keeps following in a live window, a
        // visible one that had stopped follows again, and in an archive window neither does.
        if (isArchive()) {
            follows = false;
        } else if (const LaneModel *model = laneWithID(id); model && model->isVisible) {
            follows = true;
        }
        if (follows != lane.followsLive)
            what |= LaneChange::Follow;
        lane.followsLive = follows;
        if (what)
            changes.append({id, what});
    }
    // Announced only when every record is in its new state, and before the evaluators and rows,
    // which send signals of their own.
    announce(changes);
    rebuildEvaluators();
    invalidateDisplayCache();
    noteHasAnyEvents();
}

// Empties the entries but, unlike resetSession, keeps each lane's follow mark, scroll pin and
// place in the archive. An archive window has its running reads cancelled so that no page refills
// the lanes; a live one has its queued lines discarded.
void WindowViewModel::clearBuffers(BufferClearing reason)
{
    assertOwnThread();
    if (isArchive()) {
        cancelArchiveTasks();
        for (const LaneModel &lane : std::as_const(doc.lanes))
            laneSession(lane.id).hasBuffer = true;
    } else {
        bumpIngestGeneration();
        cancelFlushTask();
        pending.clear();
    }
    sessionBuffer.clear();
    const bool markCleared = isArchive() && reason == BufferClearing::byUser;
    LaneAnnouncements changes;
    for (auto it = lanes.begin(); it != lanes.end(); ++it) {
        LaneSession &lane = *it;
        LaneChanges what;
        if (!lane.buffer.isEmpty())
            what |= LaneChange::Entries;
        lane.buffer = {};
        if (isArchive()) {
            // Only lanes still in the document are marked as cleared, and only when the user
            // asked. Clearing for another reason takes an earlier mark away again.
            const bool cleared = markCleared && laneWithID(it.key());
            if (lane.archive.cleared != cleared)
                what |= LaneChange::Cleared;
            lane.archive.cleared = cleared;
        }
        if (what)
            changes.append({it.key(), what});
    }
    announce(changes);
    invalidateDisplayCache();
    noteHasAnyEvents();
}

void WindowViewModel::setWindowFrame(double x, double y, double width, double height)
{
    // std::round takes halves away from zero, as stored frames require.
    const WindowFrameCodable frame{
        std::round(x), std::round(y), std::round(width), std::round(height)};
    if (doc.windowFrame && *doc.windowFrame == frame)
        return;
    doc.windowFrame = frame;
    emit documentChanged();
    scheduleSave();
}

QList<LaneModel> WindowViewModel::lanesInOrder() const
{
    QList<LaneModel> lanes = doc.lanes;
    // The sort is stable: lanes with the same order value keep their sequence in the document, so
    // the display does not shuffle between calls. It works on a copy and leaves the document as it
    // was.
    std::stable_sort(lanes.begin(), lanes.end(),
        [](const LaneModel &a, const LaneModel &b) { return a.order < b.order; });
    return lanes;
}

QList<LaneModel> WindowViewModel::visibleLanes() const
{
    QList<LaneModel> lanes = lanesInOrder();
    lanes.removeIf([](const LaneModel &lane) { return !lane.isVisible; });
    return lanes;
}

// ---------------------------------------------------------------------------------------------
// Saving and closing

void WindowViewModel::cancelSaveTask(bool forget)
{
    // With forget false the old token stays in place, which suits scheduleSave because it
    // overwrites the token straight away. Every other caller passes true, so that no later call
    // cancels the same job twice.
    if (!saveTask)
        return;
    services.scheduler->cancel(*saveTask);
    if (forget) {
        saveTask.reset();
    }
}

void WindowViewModel::scheduleSave()
{
    assertOwnThread();
    // A closed window's document has been written or deleted for good.
    if (closed)
        return;
    // Each request replaces the one before and starts the delay anew, so a run of quick edits ends
    // in one write. The job clears its own token first, since a job that has begun can no longer
    // be cancelled.
    cancelSaveTask(false);
    bumpSaveGeneration();
    const quint64 generation = saveGen;
    saveTask = services.scheduler->schedule(saveDelay, this, [this, generation] {
        saveTask.reset();
        if (saveGen != generation)
            return;
        performSave(generation);
    });
}

// Writes the document as it is at this moment, not as it was when the save was scheduled. The
// result is shown only if no newer save or mark has come in meanwhile; otherwise it would
// overwrite the newer state.
void WindowViewModel::performSave(quint64 generation)
{
    const bool saved = services.store->save(doc).has_value();
    if (saveGen != generation)
        return;
    setSaveError(saved ? std::nullopt : std::optional<QString>(saveErrorText));
}

void WindowViewModel::saveNow()
{
    // Writes without delay and does not look at the closed flag. The waiting job is dropped first,
    // because this write already covers what it would have stored.
    assertOwnThread();
    cancelSaveTask(true);
    bumpSaveGeneration();
    performSave(saveGen);
}

void WindowViewModel::markSaveFailed()
{
    // Raising the generation keeps a save already on its way from clearing the error shown here.
    // No new save is scheduled by this call.
    cancelSaveTask(true);
    bumpSaveGeneration();
    setHasUserEdits(true);
    setSaveError(saveErrorText);
}

void WindowViewModel::markSaved()
{
    cancelSaveTask(true);
    bumpSaveGeneration();
    setSaveError(std::nullopt);
}

void WindowViewModel::flushPendingNow()
{
    while (!pending.isEmpty())
        drainPendingBatch();
}

// The order matters. Streaming stops first so no lines come in, then the queue is drained, and the
// drain that stopping may have left owed is cancelled because nothing remains for it. Only then
// are the buffers cleared and the document written or removed. A second call does nothing.
void WindowViewModel::closeSession()
{
    assertOwnThread();
    if (closed)
        return;
    doc.wasOpenAtQuit = false;
    emit documentChanged();
    bumpIngestGeneration();
    stopStreaming();
    flushPendingNow();
    if (owedDrain) {
        services.scheduler->cancel(*owedDrain);
        owedDrain.reset();
    }
    clearBuffers();
    if (doc.isSavedLayout) {
        saveNow();
    } else {
        cancelSaveTask(true);
        // A file left behind is removed by the store's clean-up at the next launch.
        (void)services.store->remove(doc.id);
    }
    // Set last: from here on startStreaming, scheduleSave and enqueue return without doing
    // anything.
    closed = true;
}

// ---------------------------------------------------------------------------------------------
// Live streaming

bool WindowViewModel::streamingDisabledByEnvironment() const
{
    // Only the exact value "1" turns streaming off; "0", "true" or an unset variable leave it on.
    return services.environment->variable(disableStreamingVariable) == QStringLiteral("1");
}

// For an archive window this loads the archive instead. For a live one, each condition that is not
// met returns quietly, except a bad device ID or an overlong filter, which set the stream error.
// All checks come before the generation is raised, so a refused start leaves the earlier state
// untouched.
void WindowViewModel::startStreaming()
{
    assertOwnThread();
    if (closed)
        return;
    if (isArchive()) {
        loadArchiveForAllLanes();
        return;
    }
    if (streamingDisabledByEnvironment() || doc.isPaused || streaming)
        return;
    if (!mayStreamByBaseFilter())
        return;
    const bool simulator = doc.logSource == SessionLogSource::simulatorStub;
    if (simulator && (!doc.simulatorDeviceID || doc.lanes.isEmpty()))
        return;
    // The device ID comes from a document on disk: one that reads as an option would change
    // what the runner does, so it is reported like a launch that could not happen.
    if (simulator && doc.simulatorDeviceID->startsWith(u'-')) {
        setStreamError(LogStreamError::launchFailed(
            QStringLiteral("invalid simulator device ID \"%1\"").arg(*doc.simulatorDeviceID))
                .description());
        return;
    }

    std::optional<QString> predicate;
    if (!doc.baseUsesGlobalLogStream)
        predicate = doc.basePredicate;
    // The predicate goes to the log tool as one argument, which the system limits in length.
    if (predicate && predicate->toUtf8().size() >= maximumArgumentBytes()) {
        setStreamError(LogStreamError::launchFailed(
            QStringLiteral("the base filter is too long to pass to the log tool "
                           "(%1 bytes; the system passes at most %2 bytes in one "
                           "argument)")
                .arg(predicate->toUtf8().size())
                .arg(maximumArgumentBytes() - 1))
                .description());
        return;
    }

    bumpStreamGeneration();
    const quint64 generation = streamGen;
    setStreamError(std::nullopt);
    setStreamStopRequested(false);

    // The report may come from any thread, or from inside the stream call below; it is always
    // queued so that it lands after this start has finished recording its state.
    QPointer<WindowViewModel> self(this);
    services.logStreamer->setTerminationHandler([self, generation](const LogStreamResult &result) {
        // The call is queued on the application object and not on the view model, because the view
        // model may be gone by then. The guarded pointer is tested only when the queued call runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, result] {
                if (self)
                    self->deliverStreamTermination(generation, result);
            },
            Qt::QueuedConnection);
    });

    // A level the document spells in an unknown way falls back to Debug instead of preventing the
    // start.
    const LogStreamLevel level
        = logStreamLevelFromRawValue(doc.streamLevel).value_or(LogStreamLevel::Debug);

    std::unique_ptr<LogLineStream> stream;
    if (simulator) {
        const QString &device = *doc.simulatorDeviceID;
        // The runner receives simctl, spawn, the device and log, followed by the same kind of
        // stream arguments built from level and predicate. Each is a separate list item, so no
        // shell quoting is involved.
        QStringList arguments{
            QStringLiteral("simctl"), QStringLiteral("spawn"), device, QStringLiteral("log")};
        arguments += LogStreamProcess::streamArguments(level, predicate);
        stream = services.logStreamer->processStream(services.simulatorRunnerPath(), arguments);
    } else {
        stream = services.logStreamer->hostStream(level, predicate);
    }

    setSimulatorDisconnected(false);
    setSimulatorDisconnectPrompt(false);
    setIsStreaming(true);

    consumeStream = std::move(stream);
    if (consumeStream) {
        // Lines that a stop or a newer start overtook are dropped.
        connect(consumeStream.get(), &LogLineStream::linesReceived, this,
            [this, generation](const LogLines &lines) {
                if (generation == streamGen)
                    consumeLines(lines);
            });
        connect(consumeStream.get(), &LogLineStream::entriesReceived, this,
            [this, generation](const LogEntries &entries) {
                if (generation != streamGen)
                    return;
                for (const LogEventPtr &entry : entries)
                    enqueue(entry);
            });
        // Called after both connections are made, so that whatever it sets off finds its receivers
        // in place.
        consumeStream->parseIntoEntries();
    }
}

void WindowViewModel::consumeLines(const LogLines &lines)
{
    for (const QByteArray &line : lines) {
        // A line that does not parse as an event is skipped; the rest of the block is still taken
        // in.
        if (auto event = LogEvent::fromNdjsonLine(QByteArrayView(line)))
            enqueue(std::make_shared<const LogEvent>(std::move(*event)));
    }
}

void WindowViewModel::dropConsumer()
{
    if (!consumeStream)
        return;
    consumeStream.reset();
}

// Raising the generation first makes the stopped stream's own report stale, so
// deliverStreamTermination will drop it. That is why the streaming flag is cleared here directly
// and not left to the report. Lines already queued are not lost: cancelFlushTask leaves a drain
// for them.
void WindowViewModel::stopStreaming()
{
    assertOwnThread();
    bumpStreamGeneration();
    setStreamStopRequested(true);
    services.logStreamer->stop();
    dropConsumer();
    setIsStreaming(false);
    cancelFlushTask();
    cancelArchiveTasks();
}

void WindowViewModel::deliverStreamTermination(quint64 generation, const LogStreamResult &result)
{
    if (generation != streamGen)
        return;
    handleStreamTermination(result);
}

void WindowViewModel::handleStreamTermination(const LogStreamResult &result)
{
    setIsStreaming(false);
    // Read before it is cleared, since the branch below needs to know whether the end was asked
    // for. On a live host stream a normal end shows nothing, and a failed one shows its
    // description.
    const bool wasStopRequested = stopRequested;
    setStreamStopRequested(false);
    // A simulator stream that ran and ended is a disconnection (the device went away); one that
    // could not even be launched is an error the user must see.
    const bool launchFailed = !result && result.error().kind == LogStreamError::Kind::launchFailed;
    if (doc.logSource == SessionLogSource::simulatorStub && !wasStopRequested && !launchFailed) {
        setSimulatorDisconnected(true);
        setSimulatorDisconnectPrompt(services.settings->promptIfSimulatorDisconnects());
    } else if (!result) {
        setStreamError(result.error().description());
    }
}

// Lanes are unpaused before the stream starts, so the first batch finds none of them paused. Each
// visible lane then follows the live end and gets a scroll request, even if it was following
// already. The pulse is raised on request whether or not any lane changed.
void WindowViewModel::resumeAll(bool pulse)
{
    const QList<LaneModel> before = doc.lanes;
    for (LaneModel &lane : doc.lanes)
        lane.isPaused = false;
    if (before != doc.lanes)
        documentEdited(before);
    unpauseWindowAndStart();
    for (const LaneModel &lane : visibleLanes()) {
        setFollows(lane.id, true);
        bumpLaneScrollToken(lane.id);
    }
    if (pulse) {
        ++pauseBroadcastPulse;
        emit lanePauseBroadcastPulseChanged();
    }
}

void WindowViewModel::pauseAll(bool pulse)
{
    const QList<LaneModel> before = doc.lanes;
    // Only the lanes are paused. The window's own flag and the stream are left alone, and
    // ingestion learns of the paused lanes through pausedLaneIDs with each batch.
    for (LaneModel &lane : doc.lanes)
        lane.isPaused = true;
    if (before != doc.lanes)
        documentEdited(before);
    if (pulse) {
        ++pauseBroadcastPulse;
        emit lanePauseBroadcastPulseChanged();
    }
    scheduleSave();
}

void WindowViewModel::togglePause(const QUuid &laneID)
{
    LaneModel *lane = laneWithID(laneID);
    if (!lane)
        return;
    // The button of a running lane in a stopped window restarts the stream; when the window
    // cannot start (streaming turned off, no device), the press pauses the lane as usual.
    if (!lane->isPaused && !streaming && mayStreamByBaseFilter() && !isArchive()) {
        unpauseWindowAndStart();
        // A receiver of the signals above may have changed the lanes.
        lane = laneWithID(laneID);
        // If the stream now runs, the press has done its work and the lane stays unpaused.
        // Otherwise the code goes on and pauses it.
        if (streaming || !lane)
            return;
    }
    lane->isPaused = !lane->isPaused;
    // Copied before the signals, because a receiver may change the lane list and leave the pointer
    // dangling.
    const bool nowPaused = lane->isPaused;
    emit documentChanged();
    laneFieldsEdited(laneID);
    if (nowPaused) {
        // The pausing branch needs its own save; the other one gets it from unpauseWindowAndStart.
        scheduleSave();
        return;
    }
    unpauseWindowAndStart();
}

// ---------------------------------------------------------------------------------------------
// Archive work owned by the session

void WindowViewModel::cancelArchiveTasks()
{
    // Goes through all records, including those of lanes no longer in the document, since their
    // reads or search jobs may still be waiting. Only lanes that were shown as loading are
    // announced, after the loop.
    LaneAnnouncements changes;
    for (auto it = lanes.begin(); it != lanes.end(); ++it) {
        LaneArchiveCursor &cursor = it->archive;
        // A cancelled read may still complete with a page: the pager drops it, so that it never
        // lands in a cleared lane or in a lane of another source.
        pager.cancel(cursor);
        if (cursor.searchTask)
            services.scheduler->cancel(*std::exchange(cursor.searchTask, std::nullopt));
        if (cursor.loading) {
            cursor.loading.reset();
            changes.append({it.key(), LaneChange::Loading});
        }
    }
    announce(changes);
}

// ---------------------------------------------------------------------------------------------
// Batched ingestion

void WindowViewModel::enqueue(LogEventPtr event)
{
    assertOwnThread();
    if (closed || !event)
        return;
    pending.append(std::move(event));
    // One job serves everything that arrives during its delay. If 200 lines come in before it
    // runs, the first one schedules it and the other 199 just join the queue.
    if (flushTask)
        return;
    flushTask = services.scheduler->schedule(flushDelay, this, [this] { flushLoop(); });
}

void WindowViewModel::flushLoop()
{
    // The loop tests the queue again after each batch, because receivers may enqueue more while
    // one is applied. The token is cleared only at the end, so those entries join this run and do
    // not schedule another job.
    while (!pending.isEmpty())
        drainPendingBatch();
    flushTask.reset();
}

void WindowViewModel::cancelFlushTask()
{
    if (!flushTask)
        return;
    services.scheduler->cancel(*flushTask);
    flushTask.reset();
    // A cancelled flush still drains what is queued, right away rather than after its delay.
    if (!owedDrain) {
        owedDrain = services.scheduler->schedule(
            Scheduler::Duration::zero(), this, [this] { drainAfterCancel(); });
    }
}

void WindowViewModel::drainAfterCancel()
{
    owedDrain.reset();
    while (!pending.isEmpty())
        drainPendingBatch();
}

void WindowViewModel::drainPendingBatch()
{
    if (pending.isEmpty())
        return;
    // The queue's storage goes back to the queue once the batch is ingested.
    Events batch = std::exchange(pending, std::move(spareQueue));
    ingestAndApply(batch);
    batch.clear();
    spareQueue = std::move(batch);
}

// Moves the buffers into an ingestion state, runs the batch through it, puts them back and works
// out per lane what was added and dropped. The remembered last entry keeps a shared pointer, so
// its address cannot be reused by a new entry before the comparison.
void WindowViewModel::ingestAndApply(const Events &batch)
{
    struct Tail {
        qsizetype count = 0;
        LogEventPtr last;
    };
    QHash<QUuid, Tail> before;
    QHash<QUuid, Events> buffers;
    before.reserve(lanes.size());
    buffers.reserve(lanes.size());
    for (auto it = lanes.begin(); it != lanes.end(); ++it) {
        if (!it->hasBuffer)
            continue;
        Events &list = it->buffer;
        before.insert(it.key(), {list.size(), list.isEmpty() ? nullptr : list.constLast()});
        // The list is moved out, not copied. A second holder would make Qt's shared list duplicate
        // itself on the first append, for every lane and every batch.
        buffers.insert(it.key(), std::exchange(list, {}));
    }

    // The drain runs to completion on this thread, so the buffers are ingested in place: nothing
    // can reset, clear or edit them between taking the batch and applying the result.
    const LaneRetentionLimits limits = LaneIngestionState::retentionLimits(doc.lanes, sessionLimit);
    LaneIngestionState state{std::move(sessionBuffer), std::move(buffers), {}};
    LaneIngestionState::ingest(
        state, batch, laneEvaluators, limits.laneLimits, limits.sessionLimit, pausedLaneIDs());
    sessionBuffer = std::move(state.sessionBuffer);
    for (auto it = state.laneBuffers.begin(); it != state.laneBuffers.end(); ++it) {
        LaneSession &lane = laneSession(it.key());
        lane.buffer = std::move(*it);
        lane.hasBuffer = true;
    }
    // Comes after all buffers are back, because it reads them to decide whether the window holds
    // anything.
    noteHasAnyEvents();
    if (!state.undecidedByLane.isEmpty())
        markUndecided(state.undecidedByLane);

    struct Moved {
        QUuid laneID;
        RowsDelta delta;
        LaneChanges what;
    };
    QList<Moved> moved;
    for (auto it = lanes.begin(); it != lanes.end(); ++it) {
        if (!it->hasBuffer)
            continue;
        const Tail old = before.value(it.key());
        const Events &list = it->buffer;
        // Entries are shared, so the lane's old last entry is found by identity; an entry that
        // merely repeats its ID is still seen as new.
        if (list.size() == old.count && (list.isEmpty() || list.constLast() == old.last))
            continue;
        qsizetype appended = list.size();
        qsizetype trimmed = old.count;
        if (old.last) {
            // Example: a lane held 5 entries, and after the batch it again holds 5 with the old
            // last one at index 2. Then 2 were appended (5 - 1 - 2) and 2 trimmed (5 + 2 - 5).
            // Trimming only moves an entry towards the front, so the search need not start beyond
            // its old index. If it is not found, everything old counts as trimmed and everything
            // present as appended.
            for (qsizetype i = std::min(list.size(), old.count) - 1; i >= 0; --i) {
                if (list.at(i) == old.last) {
                    appended = list.size() - 1 - i;
                    trimmed = old.count + appended - list.size();
                    break;
                }
            }
        }
        const QUuid laneID = it.key();
        // Rows first, so that a view told of the new entries finds its rows current.
        const RowsDelta delta = advanceDisplayCache(*it, old.count, old.last, trimmed, appended);
        LaneChanges what = LaneChange::Entries;
        if (it->followsLive) {
            it->scrollToLiveToken = it->scrollToLiveToken.value_or(0) + 1;
            what |= LaneChange::ScrollToLive;
        }
        moved.append({laneID, delta, what});
    }
    // Told only now: a receiver may add or remove lanes.
    for (const Moved &lane : std::as_const(moved)) {
        emit laneRowsChanged(lane.laneID, lane.delta);
        emit laneChanged(lane.laneID, lane.what);
    }
}

// Brings the cached matches up to date without filtering the whole buffer again. This works only
// if the cache describes the buffer exactly as it was before the batch, by count and last ID;
// otherwise it is dropped and the view is told to reload everything.
WindowViewModel::RowsDelta WindowViewModel::advanceDisplayCache(LaneSession &lane,
    qsizetype oldCount, const LogEventPtr &oldLast, qsizetype trimmed, qsizetype appended)
{
    std::optional<LaneDisplayCache> &cache = lane.display;
    const std::optional<QString> oldLastID
        = oldLast ? std::optional<QString>(oldLast->id) : std::nullopt;
    if (!cache || cache->key.bufferCount != oldCount || cache->key.bufferLastID != oldLastID) {
        cache.reset();
        return RowsDelta::whole();
    }
    const Events &list = lane.buffer;
    // Positions count from when the cache was filled, and base is how many entries have been
    // trimmed since. With base 0 and positions 0 to 4, trimming 2 makes base 2 and drops positions
    // 0 and 1. The remaining ones stay valid unchanged, and being in ascending order they can be
    // searched by halves.
    cache->base += trimmed;
    const auto firstKept
        = std::lower_bound(cache->positions.cbegin(), cache->positions.cend(), cache->base);
    const qsizetype removed = firstKept - cache->positions.cbegin();
    // The lane's buffer let go of these entries already: the cache may hold their last
    // pointers, so they and their rows are freed on the release thread.
    const qsizetype removedRows = std::min(removed, cache->rows.size());
    if (removed > 0) {
        ReleaseElsewhere::release(
            std::vector<LogEventPtr>(std::make_move_iterator(cache->events.begin()),
                std::make_move_iterator(cache->events.begin() + removed)));
        ReleaseElsewhere::release(
            std::vector<LogCellRow>(std::make_move_iterator(cache->rows.begin()),
                std::make_move_iterator(cache->rows.begin() + removedRows)));
    }
    cache->events.remove(0, removed);
    cache->rows.remove(0, removedRows);
    cache->positions.remove(0, removed);

    // The search text comes from the cache's key, so that new entries are judged by the same text
    // as those already kept. A changed text is handled by laneFieldsEdited, which drops the cache.
    const MessageSearch search(isArchive() ? QString() : cache->key.searchText);
    const qsizetype before = cache->events.size();
    for (qsizetype i = list.size() - appended; i < list.size(); ++i) {
        const LogEventPtr &event = list.at(i);
        if (!search.matches(*event))
            continue;
        cache->events.append(event);
        cache->positions.append(cache->base + i);
    }
    // The key now describes the new buffer, so the next fillCache finds it matching and keeps the
    // cache. The result counts matching rows, not buffer entries: with a search active, 10 new
    // entries may append only 3.
    cache->key.bufferCount = list.size();
    cache->key.bufferLastID = list.isEmpty() ? std::nullopt : std::optional(list.constLast()->id);
    return {.removedFromFront = removed, .appended = cache->events.size() - before};
}

const QList<LogCellRow> &WindowViewModel::LaneDisplayCache::madeRows()
{
    // Row i belongs to event i, and rows always cover a leading part of the events. With 100
    // events and 98 rows, only the last 2 are made, so steady streaming costs work only for new
    // entries.
    rows.reserve(events.size());
    for (qsizetype i = rows.size(); i < events.size(); ++i)
        rows.append(LogCellRow::make(*events.at(i), key.timestampFormat));
    return rows;
}

QSet<QUuid> WindowViewModel::pausedLaneIDs() const
{
    QSet<QUuid> paused;
    for (const LaneModel &lane : doc.lanes) {
        if (lane.isPaused)
            paused.insert(lane.id);
    }
    return paused;
}

void WindowViewModel::invalidateDisplayCache(std::optional<QUuid> laneID)
{
    // With an ID, that lane's view is told to reload even if nothing was cached. Without one, all
    // lanes of the document are told, along with any other record that had a cache, and the
    // signals wait until every cache is gone.
    if (laneID) {
        if (const LaneSession *lane = findLaneSession(*laneID))
            lane->display.reset();
        emit laneRowsChanged(*laneID, RowsDelta::whole());
        return;
    }
    QSet<QUuid> ids;
    for (const LaneModel &lane : std::as_const(doc.lanes))
        ids.insert(lane.id);
    for (auto it = lanes.cbegin(); it != lanes.cend(); ++it) {
        if (it->display)
            ids.insert(it.key());
        it->display.reset();
    }
    for (const QUuid &id : std::as_const(ids))
        emit laneRowsChanged(id, RowsDelta::whole());
}

// Collects what a cache depends on: the lane's settings plus the buffer's size and last entry's
// ID. It takes the settings from the lane passed in, so a caller holding an older copy gets a
// different key and the cache is rebuilt for it.
WindowViewModel::LaneDisplayCacheKey WindowViewModel::displayCacheKey(const LaneModel &lane) const
{
    const LaneSession *record = findLaneSession(lane.id);
    const qsizetype count = record ? record->buffer.size() : 0;
    std::optional<QString> lastID;
    if (count > 0)
        lastID = record->buffer.constLast()->id;
    return {
        lane.predicate, lane.isPaused, lane.localSearchText, lane.timestampFormat, count, lastID};
}

WindowViewModel::LaneDisplayCache &WindowViewModel::fillCache(const LaneModel &lane) const
{
    const LaneDisplayCacheKey key = displayCacheKey(lane);
    // A lane the session holds nothing for (one not yet reset into it, or gone) shows no rows,
    // and reading them gives it no record.
    const LaneSession *record = findLaneSession(lane.id);
    // The spare cache is shared by all lanes without a record and is refilled on each such call.
    // Callers therefore copy what they need from the returned reference at once; a later fill or
    // reset would change or end it.
    std::optional<LaneDisplayCache> &cache = record ? record->display : orphanDisplay;
    if (record && cache && cache->key == key)
        return *cache;

    LaneDisplayCache fresh;
    fresh.key = key;
    const Events buffer = record ? record->buffer : Events{};
    const MessageSearch search = displaySearch(lane);
    fresh.events.reserve(buffer.size());
    fresh.positions.reserve(buffer.size());
    for (qsizetype i = 0; i < buffer.size(); ++i) {
        const LogEventPtr &event = buffer.at(i);
        if (!search.matches(*event))
            continue;
        fresh.events.append(event);
        // Positions start as plain buffer indices; advanceDisplayCache later shifts their meaning
        // through base.
        fresh.positions.append(i);
    }
    cache = std::move(fresh);
    return *cache;
}

WindowViewModel::Events WindowViewModel::visibleEvents(const LaneModel &lane) const
{
    return fillCache(lane).events;
}

QList<LogCellRow> WindowViewModel::visibleRows(const LaneModel &lane) const
{
    return fillCache(lane).madeRows();
}

// Filters anew on each call and leaves the cache alone. A search that matches everything returns
// the buffer itself, which shares its storage and costs no loop.
WindowViewModel::Events WindowViewModel::filteredEvents(const LaneModel &lane) const
{
    const Events buffer = laneBuffer(lane.id);
    const MessageSearch search = displaySearch(lane);
    if (search.matchesEverything())
        return buffer;
    Events result;
    for (const LogEventPtr &event : buffer) {
        if (search.matches(*event))
            result.append(event);
    }
    return result;
}

MessageSearch WindowViewModel::displaySearch(const LaneModel &lane) const
{
    // An archive page already comes narrowed by the search: its query holds the same clause.
    return MessageSearch(isArchive() ? QString() : lane.localSearchText);
}

LogCellRow WindowViewModel::makeRow(const LogEvent &event, const LaneModel &lane)
{
    return LogCellRow::make(event, lane.timestampFormat);
}

bool WindowViewModel::hasAnyEvents() const
{
    // A live window is judged by its session buffer, so it can report events even if no lane
    // matched one. An archive window is judged by its lanes' buffers, where one entry in one lane
    // is enough.
    if (!isArchive())
        return !sessionBuffer.isEmpty();
    return std::any_of(lanes.cbegin(), lanes.cend(),
        [](const LaneSession &lane) { return !lane.buffer.isEmpty(); });
}
