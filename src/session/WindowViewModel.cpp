#include "session/WindowViewModel.h"

#include "filter/PredicateText.h"
#include "storage/WindowNames.h"
#include "sources/ChildProcess.h"
#include "sources/ToolPaths.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace {

const QString disableStreamingVariable = QStringLiteral("QUILLMERE_DISABLE_STREAMING");

} // namespace

WindowViewModel::WindowViewModel(const WindowState &document, Services s, QObject *parent)
    : QObject(parent), services(std::move(s))
{
    Q_ASSERT(services.store && services.logStreamer && services.scheduler && services.settings
             && services.environment);
    if (!services.simulatorRunnerPath)
        services.simulatorRunnerPath = [] { return ToolPaths::simulatorRunner(); };

    Normalised normalised = normalise(document);
    doc = std::move(normalised.document);
    for (const LaneModel &lane : doc.lanes) {
        buffers.insert(lane.id, {});
        if (lane.isVisible)
            followLive.insert(lane.id);
    }
    rebuildEvaluators();
    if (normalised.asksForSave)
        scheduleSave();
}

// Nothing to cancel here: closing the window has already stopped or performed every job, and
// jobs still scheduled are bound to this object and are dropped with it.
WindowViewModel::~WindowViewModel() = default;

// ---------------------------------------------------------------------------------------------
// Small setters that notify only on a real change.

template <typename T>
void WindowViewModel::assign(T &member, T value, void (WindowViewModel::*changed)())
{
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
    assign(stopRequested, value, &WindowViewModel::streamStopRequestedChanged);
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

void WindowViewModel::setOnOpenBaseFilterSheet(std::function<void()> action)
{
    openBaseFilterSheet = std::move(action);
    emit onOpenBaseFilterSheetChanged();
}

void WindowViewModel::bumpStreamGeneration()
{
    ++streamGen;
    emit streamGenerationChanged();
}

void WindowViewModel::bumpIngestGeneration()
{
    ++ingestGen;
    emit ingestGenerationChanged();
}

void WindowViewModel::bumpSaveGeneration()
{
    ++saveGen;
    emit saveGenerationChanged();
}

void WindowViewModel::bumpLaneScrollToken(const QUuid &laneID)
{
    ++laneScrollTokens[laneID];
    emit laneScrollToLiveTokenChanged(laneID);
}

void WindowViewModel::addFollowedLane(const QUuid &laneID)
{
    followLive.insert(laneID);
    emit followLiveLaneIDsChanged();
}

void WindowViewModel::unpauseWindowAndStart()
{
    doc.isPaused = false;
    emit documentChanged();
    scheduleSave();
    startStreaming();
}

void WindowViewModel::rebuildEvaluators()
{
    LanePredicateEvaluator::Evaluators built = LanePredicateEvaluator::makeEvaluators(doc.lanes);
    // An undecided lane stays so while it keeps the predicate that was undecided.
    undecidedLanes.removeIf([this](const auto &undecided) {
        const LaneModel *lane = laneWithID(undecided.key());
        return !lane || lane->predicate != undecided.value().predicate;
    });
    for (auto it = undecidedLanes.cbegin(); it != undecidedLanes.cend(); ++it) {
        built.evaluators.removeIf(
            [&](const LanePredicateEvaluator &e) { return e.laneID == it.key(); });
        built.errorByLane.insert(it.key(), it.value().message);
    }
    laneEvaluators = std::move(built.evaluators);
    emit evaluatorsChanged();
    if (predicateErrors != built.errorByLane) {
        predicateErrors = std::move(built.errorByLane);
        emit predicateErrorByLaneChanged();
    }
}

void WindowViewModel::markUndecided(const QHash<QUuid, QString> &messages)
{
    bool changed = false;
    for (auto it = messages.cbegin(); it != messages.cend(); ++it) {
        const LaneModel *lane = laneWithID(it.key());
        if (!lane)
            continue;
        undecidedLanes.insert(it.key(), {lane->predicate, it.value()});
        changed = true;
    }
    if (changed)
        rebuildEvaluators();
}

// ---------------------------------------------------------------------------------------------
// Document and lifecycle

WindowViewModel::Normalised WindowViewModel::normalise(WindowState state)
{
    LaneModel::recompilePredicates(state.lanes);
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
    return isMeaningfulPredicate(doc.basePredicate) || doc.baseUsesGlobalLogStream;
}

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
    emit documentChanged();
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
    const bool changed = !(doc == normalised.document);
    doc = std::move(normalised.document);
    if (changed)
        emit documentChanged();
    if (normalised.asksForSave)
        scheduleSave();
}

void WindowViewModel::resetSession()
{
    assertOwnThread();
    bumpIngestGeneration();
    cancelFlushTask();
    pending.clear();
    emit pendingEventsChanged();

    buffers = {};
    emit laneBuffersChanged();
    sessionBuffer = {};
    emit sessionEventBufferChanged();

    for (const LaneModel &lane : doc.lanes) {
        buffers.insert(lane.id, {});
        if (lane.isVisible)
            followLive.insert(lane.id);
    }
    emit laneBuffersChanged();
    emit followLiveLaneIDsChanged();

    cancelArchiveTasks();
    setStreamError(std::nullopt);

    archiveCleared.clear();
    emit laneArchiveClearedChanged();
    reachedArchiveStart.clear();
    emit laneReachedArchiveStartChanged();
    reachedArchiveEnd.clear();
    emit laneReachedArchiveEndChanged();
    visibleAnchorDate.clear();
    emit laneVisibleAnchorDateChanged();
    visibleEventID.clear();
    emit laneVisibleEventIDChanged();
    pinnedToTail.clear();
    emit lanePinnedToTailChanged();
    scrollPins.clear();
    emit laneScrollPinsChanged();
    awaitingTailPin.clear();
    emit laneAwaitingTailPinChanged();

    if (isArchive()) {
        followLive.clear();
        emit followLiveLaneIDsChanged();
    }
    rebuildEvaluators();
    invalidateDisplayCache();
}

void WindowViewModel::clearBuffers(BufferClearing reason)
{
    assertOwnThread();
    if (isArchive()) {
        cancelArchiveTasks();
        QSet<QUuid> all;
        if (reason == BufferClearing::byUser) {
            for (const LaneModel &lane : doc.lanes)
                all.insert(lane.id);
        }
        if (archiveCleared != all) {
            archiveCleared = std::move(all);
            emit laneArchiveClearedChanged();
        }
        archiveLoading.clear();
        emit laneArchiveLoadingChanged();
        sessionBuffer.clear();
        emit sessionEventBufferChanged();
        for (const LaneModel &lane : doc.lanes)
            buffers.insert(lane.id, {});
        emit laneBuffersChanged();
    } else {
        bumpIngestGeneration();
        cancelFlushTask();
        pending.clear();
        emit pendingEventsChanged();
        sessionBuffer.clear();
        emit sessionEventBufferChanged();
        for (auto it = buffers.begin(); it != buffers.end(); ++it)
            *it = {};
        emit laneBuffersChanged();
    }
    invalidateDisplayCache();
}

void WindowViewModel::setWindowFrame(double x, double y, double width, double height)
{
    // std::round takes halves away from zero, as stored frames require.
    const WindowFrameCodable frame{std::round(x), std::round(y), std::round(width),
                                   std::round(height)};
    if (doc.windowFrame && *doc.windowFrame == frame)
        return;
    doc.windowFrame = frame;
    emit documentChanged();
    scheduleSave();
}

QList<LaneModel> WindowViewModel::lanesInOrder() const
{
    QList<LaneModel> lanes = doc.lanes;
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
    if (!saveTask)
        return;
    services.scheduler->cancel(*saveTask);
    if (forget) {
        saveTask.reset();
        emit saveTaskChanged();
    }
}

void WindowViewModel::scheduleSave()
{
    assertOwnThread();
    // A closed window's document has been written or deleted for good.
    if (closed)
        return;
    cancelSaveTask(false);
    bumpSaveGeneration();
    const quint64 generation = saveGen;
    saveTask = services.scheduler->schedule(saveDelay, this, [this, generation] {
        saveTask.reset();
        emit saveTaskChanged();
        if (saveGen != generation)
            return;
        performSave(generation);
    });
    emit saveTaskChanged();
}

void WindowViewModel::performSave(quint64 generation)
{
    const bool saved = services.store->save(doc).has_value();
    if (saveGen != generation)
        return;
    setSaveError(saved ? std::nullopt : std::optional<QString>(saveErrorText));
}

void WindowViewModel::saveNow()
{
    assertOwnThread();
    cancelSaveTask(true);
    bumpSaveGeneration();
    performSave(saveGen);
}

void WindowViewModel::markSaveFailed()
{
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
    closed = true;
}

// ---------------------------------------------------------------------------------------------
// Live streaming

bool WindowViewModel::streamingDisabledByEnvironment() const
{
    return services.environment->variable(disableStreamingVariable) == QStringLiteral("1");
}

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
                           QStringLiteral("invalid simulator device ID \"%1\"")
                               .arg(*doc.simulatorDeviceID))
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
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, result] {
                if (self)
                    self->deliverStreamTermination(generation, result);
            },
            Qt::QueuedConnection);
    });

    const LogStreamLevel level =
        logStreamLevelFromRawValue(doc.streamLevel).value_or(LogStreamLevel::Debug);

    std::unique_ptr<LogLineStream> stream;
    if (simulator) {
        const QString &device = *doc.simulatorDeviceID;
        QStringList arguments{QStringLiteral("simctl"), QStringLiteral("spawn"), device,
                              QStringLiteral("log")};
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
        connect(consumeStream.get(), &LogLineStream::linesReceived, this,
                [this, generation](const LogLines &lines) {
                    // Lines that a stop or a newer start overtook are dropped.
                    if (generation == streamGen)
                        consumeLines(lines);
                });
    }
    emit consumeTaskChanged();
}

void WindowViewModel::consumeLines(const LogLines &lines)
{
    for (const QByteArray &line : lines) {
        if (auto event = LogEvent::fromNdjsonLine(QByteArrayView(line)))
            enqueue(std::make_shared<const LogEvent>(std::move(*event)));
    }
}

void WindowViewModel::dropConsumer()
{
    if (!consumeStream)
        return;
    consumeStream.reset();
    emit consumeTaskChanged();
}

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
    const bool wasStopRequested = stopRequested;
    setStreamStopRequested(false);
    // A simulator stream that ran and ended is a disconnection (the device went away); one that
    // could not even be launched is an error the user must see.
    const bool launchFailed =
        !result && result.error().kind == LogStreamError::Kind::launchFailed;
    if (doc.logSource == SessionLogSource::simulatorStub && !wasStopRequested && !launchFailed) {
        setSimulatorDisconnected(true);
        setSimulatorDisconnectPrompt(services.settings->promptIfSimulatorDisconnects());
    } else if (!result) {
        setStreamError(result.error().description());
    }
}

void WindowViewModel::resumeAll(bool pulse)
{
    for (LaneModel &lane : doc.lanes)
        lane.isPaused = false;
    emit documentChanged();
    unpauseWindowAndStart();
    for (const LaneModel &lane : visibleLanes()) {
        addFollowedLane(lane.id);
        bumpLaneScrollToken(lane.id);
    }
    if (pulse) {
        ++pauseBroadcastPulse;
        emit lanePauseBroadcastPulseChanged();
    }
}

void WindowViewModel::pauseAll(bool pulse)
{
    for (LaneModel &lane : doc.lanes)
        lane.isPaused = true;
    emit documentChanged();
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
        if (streaming || !lane)
            return;
    }
    lane->isPaused = !lane->isPaused;
    const bool nowPaused = lane->isPaused;
    emit documentChanged();
    if (nowPaused) {
        scheduleSave();
        return;
    }
    unpauseWindowAndStart();
}

// ---------------------------------------------------------------------------------------------
// Archive work owned by the session

void WindowViewModel::cancelArchiveTasks()
{
    // A cancelled read may still complete with a page; moving its lane's generation on drops
    // that page, so it never lands in a cleared lane or in a lane of another source.
    const auto reads = std::exchange(pageReads, {});
    for (auto read = reads.begin(); read != reads.end(); ++read) {
        ++archiveGen[read.key()];
        read.value()->cancel();
    }
    if (!reads.isEmpty())
        emit archiveGenerationChanged();
    for (Scheduler::TaskID id : std::as_const(archiveTasks))
        services.scheduler->cancel(id);
    for (Scheduler::TaskID id : std::as_const(archiveSearchTasks))
        services.scheduler->cancel(id);
    archiveTasks.clear();
    archiveSearchTasks.clear();
    emit archiveTasksChanged();
    archiveLoading.clear();
    emit laneArchiveLoadingChanged();
}


// ---------------------------------------------------------------------------------------------
// Batched ingestion

void WindowViewModel::enqueue(LogEventPtr event)
{
    assertOwnThread();
    if (closed || !event)
        return;
    pending.append(std::move(event));
    emit pendingEventsChanged();
    if (flushTask)
        return;
    flushTask = services.scheduler->schedule(flushDelay, this, [this] { flushLoop(); });
    emit flushTaskChanged();
}

void WindowViewModel::flushLoop()
{
    while (!pending.isEmpty())
        drainPendingBatch();
    flushTask.reset();
    emit flushTaskChanged();
}

void WindowViewModel::cancelFlushTask()
{
    if (!flushTask)
        return;
    services.scheduler->cancel(*flushTask);
    flushTask.reset();
    emit flushTaskChanged();
    // A cancelled flush still drains what is queued, right away rather than after its delay.
    if (!owedDrain) {
        owedDrain = services.scheduler->schedule(Scheduler::Duration::zero(), this,
                                                 [this] { drainAfterCancel(); });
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
    emit pendingEventsChanged();
    ingestAndApply(batch);
    batch.clear();
    spareQueue = std::move(batch);
}

void WindowViewModel::ingestAndApply(const Events &batch)
{
    struct Tail {
        qsizetype count = 0;
        LogEventPtr last;
    };
    QHash<QUuid, Tail> before;
    before.reserve(buffers.size());
    for (auto it = buffers.cbegin(); it != buffers.cend(); ++it)
        before.insert(it.key(), {it->size(), it->isEmpty() ? nullptr : it->constLast()});

    // The drain runs to completion on this thread, so the buffers are ingested in place: nothing
    // can reset, clear or edit them between taking the batch and applying the result.
    const LaneRetentionLimits limits = LaneIngestionState::retentionLimits(doc.lanes, sessionLimit);
    LaneIngestionState state{std::move(sessionBuffer), std::move(buffers), {}};
    LaneIngestionState::ingest(state, batch, laneEvaluators, limits.laneLimits,
                               limits.sessionLimit, pausedLaneIDs());
    sessionBuffer = std::move(state.sessionBuffer);
    buffers = std::move(state.laneBuffers);
    emit sessionEventBufferChanged();
    if (!state.undecidedByLane.isEmpty())
        markUndecided(state.undecidedByLane);

    RowMemo memo(batch);
    for (auto it = buffers.cbegin(); it != buffers.cend(); ++it) {
        const Tail old = before.value(it.key());
        const Events &list = *it;
        // Entries are shared, so the lane's old last entry is found by identity; an entry that
        // merely repeats its ID is still seen as new.
        if (list.size() == old.count && (list.isEmpty() || list.constLast() == old.last))
            continue;
        qsizetype appended = list.size();
        qsizetype trimmed = old.count;
        if (old.last) {
            for (qsizetype i = std::min(list.size(), old.count) - 1; i >= 0; --i) {
                if (list.at(i) == old.last) {
                    appended = list.size() - 1 - i;
                    trimmed = old.count + appended - list.size();
                    break;
                }
            }
        }
        const QUuid &laneID = it.key();
        // Rows first, so that a view told of the new buffer finds its rows current.
        advanceDisplayCache(laneID, old.count, old.last, trimmed, appended, memo);
        emit laneBufferChanged(laneID);
        if (followLive.contains(laneID))
            bumpLaneScrollToken(laneID);
    }
}

void WindowViewModel::advanceDisplayCache(const QUuid &laneID, qsizetype oldCount,
                                          const LogEventPtr &oldLast, qsizetype trimmed,
                                          qsizetype appended, RowMemo &memo)
{
    auto cache = displayCache.find(laneID);
    const std::optional<QString> oldLastID =
        oldLast ? std::optional<QString>(oldLast->id) : std::nullopt;
    if (cache == displayCache.end() || cache->key.bufferCount != oldCount
        || cache->key.bufferLastID != oldLastID) {
        if (cache != displayCache.end())
            displayCache.erase(cache);
        emit laneRowsReset(laneID);
        return;
    }
    const Events &list = *buffers.constFind(laneID);
    cache->base += trimmed;
    const auto firstKept =
        std::lower_bound(cache->positions.cbegin(), cache->positions.cend(), cache->base);
    const qsizetype removed = firstKept - cache->positions.cbegin();
    cache->events.remove(0, removed);
    cache->rows.remove(0, removed);
    cache->positions.remove(0, removed);

    const MessageSearch search(isArchive() ? QString() : cache->key.searchText);
    const qsizetype before = cache->events.size();
    qsizetype cursor = 0;
    for (qsizetype i = list.size() - appended; i < list.size(); ++i) {
        const LogEventPtr &event = list.at(i);
        if (!search.matches(*event))
            continue;
        cache->events.append(event);
        cache->rows.append(memo.row(cursor, event, cache->key.timestampFormat));
        cache->positions.append(cache->base + i);
    }
    cache->key.bufferCount = list.size();
    cache->key.bufferLastID = list.isEmpty() ? std::nullopt : std::optional(list.constLast()->id);
    emit laneRowsAppended(laneID, {removed, cache->events.size() - before});
}

const LogCellRow &WindowViewModel::RowMemo::row(qsizetype &cursor, const LogEventPtr &event,
                                                TimestampFormat format)
{
    while (cursor < batch.size() && batch.at(cursor) != event)
        ++cursor;
    if (cursor == batch.size()) {
        // Not from this batch after all: made for this one use.
        spare = LogCellRow::make(*event, format);
        return spare;
    }
    QList<std::optional<LogCellRow>> &made = rows.at(std::size_t(format));
    if (made.isEmpty())
        made.resize(batch.size());
    std::optional<LogCellRow> &slot = made[cursor];
    if (!slot)
        slot = LogCellRow::make(*event, format);
    return *slot;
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
    if (laneID) {
        displayCache.remove(*laneID);
        emit laneRowsReset(*laneID);
        return;
    }
    QSet<QUuid> lanes;
    for (const LaneModel &lane : doc.lanes)
        lanes.insert(lane.id);
    for (auto it = displayCache.cbegin(); it != displayCache.cend(); ++it)
        lanes.insert(it.key());
    displayCache.clear();
    for (const QUuid &id : std::as_const(lanes))
        emit laneRowsReset(id);
}

WindowViewModel::LaneDisplayCacheKey WindowViewModel::displayCacheKey(const LaneModel &lane) const
{
    const auto found = buffers.constFind(lane.id);
    const qsizetype count = found == buffers.cend() ? 0 : found->size();
    std::optional<QString> lastID;
    if (count > 0)
        lastID = found->constLast()->id;
    return {lane.predicate, lane.isPaused, lane.localSearchText,
            lane.timestampFormat, count, lastID};
}

WindowViewModel::LaneDisplayCache &WindowViewModel::fillCache(const LaneModel &lane) const
{
    const LaneDisplayCacheKey key = displayCacheKey(lane);
    auto cache = displayCache.find(lane.id);
    if (cache != displayCache.end() && cache->key == key)
        return *cache;

    LaneDisplayCache fresh;
    fresh.key = key;
    const Events buffer = buffers.value(lane.id);
    const MessageSearch search = displaySearch(lane);
    fresh.events.reserve(buffer.size());
    fresh.rows.reserve(buffer.size());
    fresh.positions.reserve(buffer.size());
    for (qsizetype i = 0; i < buffer.size(); ++i) {
        const LogEventPtr &event = buffer.at(i);
        if (!search.matches(*event))
            continue;
        fresh.events.append(event);
        fresh.rows.append(LogCellRow::make(*event, lane.timestampFormat));
        fresh.positions.append(i);
    }
    return *displayCache.insert(lane.id, std::move(fresh));
}

WindowViewModel::Events WindowViewModel::visibleEvents(const LaneModel &lane) const
{
    return fillCache(lane).events;
}

QList<LogCellRow> WindowViewModel::visibleRows(const LaneModel &lane) const
{
    return fillCache(lane).rows;
}

WindowViewModel::Events WindowViewModel::filteredEvents(const LaneModel &lane) const
{
    const Events buffer = buffers.value(lane.id);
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
    if (!isArchive())
        return !sessionBuffer.isEmpty();
    return std::any_of(buffers.cbegin(), buffers.cend(),
                       [](const Events &list) { return !list.isEmpty(); });
}
