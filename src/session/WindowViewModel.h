#pragma once

#include "base/Scheduler.h"
#include "filter/LaneIngestion.h"
#include "filter/MessageSearch.h"
#include "model/BaseFilterSummary.h"
#include "model/LaneModel.h"
#include "model/LogArchive.h"
#include "model/LogCellRow.h"
#include "model/LogEvent.h"
#include "session/SessionServices.h"
#include "sources/LogArchiveReading.h"
#include "sources/LogLineStream.h"
#include "sources/LogStreamError.h"
#include "sources/LogStreamProcess.h"
#include "sources/LogStreamProviding.h"
#include "storage/WindowState.h"
#include "storage/WindowStateStore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThread>
#include <QUuid>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The window's one selected entry: which lane's list holds it and the entry's `id`.
struct WindowLogSelection {
    QUuid laneID;
    QString eventID;
    bool operator==(const WindowLogSelection &) const = default;
};

// The live session of one log window: its document, the entries of the window and of each lane,
// the live stream, the pending save and the per-lane display caches. Bound to the main thread.
//
// Observation: every observable member has a change signal. Assigning a whole value notifies only
// when it differs from the current one; changing a member in place (emptying it, inserting into
// it, raising a counter, writing one field of the document) always notifies.
class WindowViewModel final : public QObject {
    Q_OBJECT
public:
    using Clock = Scheduler;
    using Events = LogEventBuffer;

    static constexpr auto flushDelay = std::chrono::milliseconds(40);
    static constexpr auto saveDelay = std::chrono::milliseconds(400);
    static constexpr auto archiveSearchDebounce = std::chrono::milliseconds(350);
    static constexpr qint64 sessionLimit = LaneIngestionState::windowSessionLimit;
    static constexpr double minimumLaneWidth = 180.0;
    static inline const QString saveErrorText = QStringLiteral("Couldn\u2019t save this window.");

    // Everything outside the document that a session talks to, fixed at construction.
    struct Services {
        WindowStateStoreProtocol *store = nullptr;
        std::shared_ptr<LogStreamProviding> logStreamer;
        Scheduler *scheduler = nullptr;
        SessionSettings *settings = nullptr;
        const SessionEnvironment *environment = nullptr;
        Clipboard *clipboard = nullptr;
        // Reads the pages of archive windows; without one an archive window loads nothing.
        std::shared_ptr<LogArchiveReading> archiveReader;
        // Path of the simulator runner, looked up when a simulator stream starts.
        std::function<QString()> simulatorRunnerPath;
    };

    WindowViewModel(const WindowState &document, Services services, QObject *parent = nullptr);
    ~WindowViewModel() override;

    // How a lane's displayed rows moved since the last signal for that lane.
    struct RowsDelta {
        qsizetype removedFromFront = 0;
        qsizetype appended = 0;
    };

    // --- observable state ---
    const WindowState &document() const { return doc; }
    const QHash<QUuid, Events> &laneBuffers() const { return buffers; }
    const Events &sessionEventBuffer() const { return sessionBuffer; }
    const std::optional<QString> &streamError() const { return streamErrorText; }
    const std::optional<QString> &saveError() const { return saveErrorValue; }
    bool simulatorDisconnected() const { return simDisconnected; }
    bool simulatorDisconnectPrompt() const { return simDisconnectPrompt; }
    void setSimulatorDisconnectPrompt(bool value);
    bool streamStopRequested() const { return stopRequested; }
    quint64 streamGeneration() const { return streamGen; }
    bool isStreaming() const { return streaming; }
    qint64 scrollToLiveToken() const { return scrollToLive; }
    qint64 lanePauseBroadcastPulse() const { return pauseBroadcastPulse; }
    const QSet<QUuid> &followLiveLaneIDs() const { return followLive; }
    const QHash<QUuid, qint64> &laneScrollToLiveToken() const { return laneScrollTokens; }
    const QHash<QUuid, QString> &predicateErrorByLane() const { return predicateErrors; }
    const QList<LanePredicateEvaluator> &evaluators() const { return laneEvaluators; }
    const Events &pendingEvents() const { return pending; }
    quint64 ingestGeneration() const { return ingestGen; }
    quint64 saveGeneration() const { return saveGen; }
    bool hasUserEdits() const { return userEdits; }
    bool isFlushPending() const { return flushTask.has_value(); }
    bool isSavePending() const { return saveTask.has_value(); }
    bool isClosed() const { return closed; }

    // Archive paging state that the session lifecycle resets.
    const QHash<QUuid, LaneArchiveLoadKind> &laneArchiveLoading() const { return archiveLoading; }
    const QHash<QUuid, LaneScrollPin> &laneScrollPins() const { return scrollPins; }
    const QSet<QUuid> &laneArchiveCleared() const { return archiveCleared; }
    const QHash<QUuid, bool> &laneReachedArchiveStart() const { return reachedArchiveStart; }
    const QHash<QUuid, bool> &laneReachedArchiveEnd() const { return reachedArchiveEnd; }
    const QHash<QUuid, std::chrono::sys_time<std::chrono::microseconds>> &
    laneVisibleAnchorDate() const
    {
        return visibleAnchorDate;
    }
    const QHash<QUuid, QString> &laneVisibleEventID() const { return visibleEventID; }
    const QHash<QUuid, bool> &lanePinnedToTail() const { return pinnedToTail; }
    const QSet<QUuid> &laneAwaitingTailPin() const { return awaitingTailPin; }

    const std::optional<WindowLogSelection> &selectedLog() const { return selection; }
    const std::optional<QUuid> &focusedLogListLaneID() const { return focusedLane; }
    void setFocusedLogListLaneID(std::optional<QUuid> laneID);
    void setSelectedLog(std::optional<WindowLogSelection> value);

    const QSet<QUuid> &editingLaneIDs() const { return editing; }
    const QHash<QUuid, LaneModel> &editSnapshots() const { return snapshots; }

    // The lane views install this to open the window's base-filter sheet.
    const std::function<void()> &onOpenBaseFilterSheet() const { return openBaseFilterSheet; }
    void setOnOpenBaseFilterSheet(std::function<void()> action);

    // --- lifecycle ---
    bool rename(const QString &proposed);
    void replaceDocument(const WindowState &state);
    void resetSession();
    // Only the user's own "clear logs" keeps an archive window's lanes empty until they are
    // reloaded on purpose; restoring, reopening or duplicating a window empties them so that they
    // load afresh.
    enum class BufferClearing { byUser, forReload };
    void clearBuffers(BufferClearing reason = BufferClearing::byUser);
    void setWindowFrame(double x, double y, double width, double height);
    QList<LaneModel> visibleLanes() const;

    // --- saving and closing ---
    void scheduleSave();
    void saveNow();
    void markSaveFailed();
    void markSaved();
    void flushPendingNow();
    void closeSession();

    // --- live streaming ---
    void startStreaming();
    void stopStreaming();
    void resumeAll(bool pulse);
    void pauseAll(bool pulse);
    void togglePause(const QUuid &laneID);

    // --- ingestion and rows ---
    void enqueue(LogEventPtr event);
    QSet<QUuid> pausedLaneIDs() const;
    void invalidateDisplayCache(std::optional<QUuid> laneID = std::nullopt);
    Events visibleEvents(const LaneModel &lane) const;
    QList<LogCellRow> visibleRows(const LaneModel &lane) const;
    Events filteredEvents(const LaneModel &lane) const;
    static LogCellRow makeRow(const LogEvent &event, const LaneModel &lane);
    bool hasAnyEvents() const;

    // --- follow mode, selection, copying and lane layout ---
    // A two-way binding of one lane list's selected entry IDs; both closures run on the main
    // thread and read or write the window's one selection.
    struct SelectionBinding {
        std::function<QSet<QString>()> get;
        std::function<void(const QSet<QString> &)> set;
    };
    struct SelectedDetail {
        LaneModel lane;
        LogEventPtr event;
        int count = 1;
    };
    void goLive();
    void toggleFollow(const QUuid &laneID);
    void stopFollowing(const QUuid &laneID);
    void startFollowing(const QUuid &laneID);
    void rescrollFollowedLanes();
    std::optional<QString> lastVisibleEventID(const QUuid &laneID) const;
    SelectionBinding selectionBinding(const QUuid &laneID);
    QSet<QString> selectedEventIDs(const QUuid &laneID) const;
    void setSelectedEventIDs(const QSet<QString> &ids, const QUuid &laneID);
    bool isSelectionInLane(const QUuid &laneID) const;
    std::optional<SelectedDetail> selectedDetail(const QUuid &laneID,
                                                 const std::optional<QString> &eventID = {}) const;
    void copySelectedLog();
    void setLaneWidth(const QUuid &laneID, double width);
    void toggleLaneVisibility(const QUuid &laneID);
    void moveLane(const QUuid &laneID, const std::optional<QUuid> &target = std::nullopt);

    // --- lane editing ---
    static inline const QString newLaneTitle = QStringLiteral("New Lane");
    static inline const QString laneNotFoundText = QStringLiteral("Lane not found.");
    // The edited mark the close prompt asks about; the coordinator sets it when it applies a
    // source and clears it when the window is saved under a name.
    void setHasUserEdits(bool value);
    // Loads the newest page of every archive lane that holds nothing, has no load in flight and
    // was not cleared by the user.
    void loadArchiveForAllLanes();
    void addLane();
    void duplicateLane(const QUuid &laneID);
    void removeLane(const QUuid &laneID);
    void beginEditing(const QUuid &laneID);
    void beginEditingNewLane(const QUuid &laneID);
    void cancelEditing(const QUuid &laneID);
    // Stores the edited lane; the message says why it was refused.
    std::optional<QString> commitEdit(LaneModel draft, bool matchAll);
    void refilterLane(const QUuid &laneID);
    void trimLane(const QUuid &laneID);

    // --- base filter ---
    static inline const QString confirmGlobalStreamText =
        QStringLiteral("Confirm using the global log stream.");
    static inline const QString narrowStreamText =
        QStringLiteral("Add at least one filter to narrow the log stream.");
    // Stores a new base filter and restarts the stream or reloads the archive lanes with it; the
    // message says why it was refused, and then nothing changed.
    std::optional<QString> applyBaseFilter(const FieldConfig &edited, bool allowUnfiltered);
    BaseFilterNavDetail baseFilterSummary() const;
    // Queries every lane's page again, each near where the user was reading it.
    void reloadArchiveLanes();

    // --- archive paging ---
    const QHash<QUuid, quint64> &archiveGeneration() const { return archiveGen; }
    bool isArchiveMissing() const;
    LogArchiveAnchor archiveAnchor(const QUuid &laneID) const;
    void loadArchivePage(const QUuid &laneID, const LogArchiveAnchor &anchor,
                         LaneArchiveLoadKind kind, qint64 pageLimit, qint64 totalLimit);
    void mergeArchivePage(const QUuid &laneID, const Events &page, const LogArchiveAnchor &anchor,
                          LaneArchiveLoadKind kind, qint64 totalLimit, qint64 pageLimit);
    void pinLaneScroll(const QUuid &laneID, const QString &eventID);
    void recordArchiveScrollPosition(const QUuid &laneID, const std::optional<QString> &eventID,
                                     bool atTail);
    void confirmTailPinned(const QUuid &laneID);
    void loadArchivePageAtEdge(const QUuid &laneID, double offset, double contentHeight,
                               double viewportHeight);
    // The lane's search text; an archive window reloads the lane once typing pauses.
    void setLocalSearchText(const QUuid &laneID, const QString &text);
    void scheduleArchiveSearch(const QUuid &laneID);

signals:
    void documentChanged();
    void archiveGenerationChanged();
    void editingLaneIDsChanged();
    void editSnapshotsChanged();
    void selectedLogChanged();
    void focusedLogListLaneIDChanged();
    // The whole map of lane buffers was emptied or rebuilt.
    void laneBuffersChanged();
    // One lane's buffer was written.
    void laneBufferChanged(const QUuid &laneID);
    // A lane's displayed rows gained rows at their end and lost rows at their front; rows
    // already shown are unchanged.
    void laneRowsAppended(const QUuid &laneID, WindowViewModel::RowsDelta delta);
    // A lane's displayed rows must be read again as a whole.
    void laneRowsReset(const QUuid &laneID);
    void sessionEventBufferChanged();
    void streamErrorChanged();
    void saveErrorChanged();
    void simulatorDisconnectedChanged();
    void simulatorDisconnectPromptChanged();
    void streamStopRequestedChanged();
    void streamGenerationChanged();
    void isStreamingChanged();
    void scrollToLiveTokenChanged();
    void lanePauseBroadcastPulseChanged();
    void followLiveLaneIDsChanged();
    void laneScrollToLiveTokenChanged(const QUuid &laneID);
    void predicateErrorByLaneChanged();
    void evaluatorsChanged();
    void pendingEventsChanged();
    void flushTaskChanged();
    void ingestGenerationChanged();
    void saveTaskChanged();
    void saveGenerationChanged();
    void consumeTaskChanged();
    void hasUserEditsChanged();
    void onOpenBaseFilterSheetChanged();
    void archiveTasksChanged();
    void laneArchiveLoadingChanged();
    void laneScrollPinsChanged();
    void laneArchiveClearedChanged();
    void laneReachedArchiveStartChanged();
    void laneReachedArchiveEndChanged();
    void laneVisibleAnchorDateChanged();
    void laneVisibleEventIDChanged();
    void lanePinnedToTailChanged();
    void laneAwaitingTailPinChanged();

private:
    struct Normalised {
        WindowState document;
        bool asksForSave = false;
    };
    // Everything that decides what a lane shows; the rows are made again when any of it moves.
    struct LaneDisplayCacheKey {
        QString predicate;
        bool isPaused = false;
        QString searchText;
        TimestampFormat timestampFormat;
        qsizetype bufferCount = 0;
        std::optional<QString> bufferLastID;
        bool operator==(const LaneDisplayCacheKey &) const = default;
    };
    // One lane's visible entries and rows, with the position of each entry in the lane's buffer
    // counted from `base` (the position of the buffer's first entry), so that trimming the front
    // of the buffer can be followed without filtering again.
    struct LaneDisplayCache {
        LaneDisplayCacheKey key;
        Events events;
        QList<LogCellRow> rows;
        QList<qint64> positions;
        qint64 base = 0;
    };

    void assertOwnThread() const { Q_ASSERT(QThread::currentThread() == thread()); }
    static Normalised normalise(WindowState state);
    bool isArchive() const;
    bool mayStreamByBaseFilter() const;
    bool streamingDisabledByEnvironment() const;
    LaneDisplayCacheKey displayCacheKey(const LaneModel &lane) const;
    LaneDisplayCache &fillCache(const LaneModel &lane) const;
    // The search that narrows a lane's displayed rows.
    MessageSearch displaySearch(const LaneModel &lane) const;

    template <typename T>
    void assign(T &member, T value, void (WindowViewModel::*changed)());
    void setStreamError(std::optional<QString> value);
    void setSaveError(std::optional<QString> value);
    void setIsStreaming(bool value);
    void setStreamStopRequested(bool value);
    void setSimulatorDisconnected(bool value);
    void bumpStreamGeneration();
    void bumpIngestGeneration();
    void bumpSaveGeneration();
    void bumpLaneScrollToken(const QUuid &laneID);
    void addFollowedLane(const QUuid &laneID);
    // Lifts the window's own pause, stores it and starts the stream when the window may stream.
    void unpauseWindowAndStart();
    // Lets lanes the user cleared load again.
    void forgetClearedLane(const QUuid &laneID);
    void forgetClearedLanes();
    // Drops a lane's editing mark and its snapshot.
    void forgetEditing(const QUuid &laneID);
    void rebuildEvaluators();
    // Lanes whose predicate could not be decided for an entry: each shows the message as its
    // predicate error and takes no more entries until its predicate changes.
    void markUndecided(const QHash<QUuid, QString> &messages);
    void cancelSaveTask(bool forget);
    void cancelFlushTask();
    void cancelArchiveTasks();
    // Loads the lane's newest archive page again, replacing what it holds.
    void reloadNewestArchivePage(const QUuid &laneID);
    // Loads the lane's page again near the entry the user was reading, unless it was at its tail.
    void reloadArchivePageNearView(const QUuid &laneID);
    void markEditedAndSave();
    bool archiveExists() const;
    void setArchiveMissing();
    void archivePageFinished(const QUuid &laneID, quint64 generation,
                             const LogArchivePageResult &result, const LogArchiveAnchor &anchor,
                             LaneArchiveLoadKind kind, qint64 totalLimit, qint64 pageLimit);
    void archiveSearchTask(const QUuid &laneID);
    void cancelPageRead(const QUuid &laneID);
    void setLaneBuffer(const QUuid &laneID, Events events);
    // The lanes sorted by order, lanes of equal order in their list order.
    QList<LaneModel> lanesInOrder() const;
    LaneModel *laneWithID(const QUuid &laneID);
    const LaneModel *laneWithID(const QUuid &laneID) const;
    LogEventPtr visibleEventWithID(const LaneModel &lane, const QString &eventID) const;
    void performSave(quint64 generation);

    void flushLoop();
    void drainPendingBatch();
    void drainAfterCancel();
    void ingestAndApply(const Events &batch);
    // Rows made during one drain, per entry of the batch and timestamp format: an entry that
    // several lanes take gets its row made once. A lane's new entries are a subsequence of the
    // batch, so each lane finds them by walking the batch once.
    struct RowMemo {
        explicit RowMemo(const Events &batch) : batch(batch) {}
        const LogCellRow &row(qsizetype &cursor, const LogEventPtr &event, TimestampFormat format);

        const Events &batch;
        std::array<QList<std::optional<LogCellRow>>, 3> rows;
        LogCellRow spare;
    };
    void advanceDisplayCache(const QUuid &laneID, qsizetype oldCount, const LogEventPtr &oldLast,
                             qsizetype trimmed, qsizetype appended, RowMemo &memo);
    void consumeLines(const LogLines &lines);
    void deliverStreamTermination(quint64 generation, const LogStreamResult &result);
    void handleStreamTermination(const LogStreamResult &result);
    void dropConsumer();

    WindowState doc;
    QHash<QUuid, Events> buffers;
    Events sessionBuffer;
    std::optional<QString> streamErrorText;
    std::optional<QString> saveErrorValue;
    bool simDisconnected = false;
    bool simDisconnectPrompt = false;
    bool stopRequested = false;
    quint64 streamGen = 0;
    bool streaming = false;
    qint64 scrollToLive = 0;
    qint64 pauseBroadcastPulse = 0;
    QSet<QUuid> followLive;
    QHash<QUuid, qint64> laneScrollTokens;
    QHash<QUuid, QString> predicateErrors;
    struct UndecidedLane {
        QString predicate; // the lane's predicate the message belongs to
        QString message;
    };
    QHash<QUuid, UndecidedLane> undecidedLanes;

    Services services;

    QHash<QUuid, LaneArchiveLoadKind> archiveLoading;
    QHash<QUuid, LaneScrollPin> scrollPins;
    // One counter for the window's whole life, never reset with the pins: the views act only on
    // a token above the last one they saw, so a token must never be 0 or come round again.
    qint64 lastScrollPinToken = 0;
    QHash<QUuid, Scheduler::TaskID> archiveTasks;
    // Each lane's page read in flight; at most one.
    QHash<QUuid, std::shared_ptr<LogArchiveReadTask>> pageReads;
    QHash<QUuid, quint64> archiveGen;
    QHash<QUuid, Scheduler::TaskID> archiveSearchTasks;
    QSet<QUuid> archiveCleared;
    QHash<QUuid, bool> reachedArchiveStart;
    QHash<QUuid, bool> reachedArchiveEnd;
    QHash<QUuid, std::chrono::sys_time<std::chrono::microseconds>> visibleAnchorDate;
    QHash<QUuid, QString> visibleEventID;
    QHash<QUuid, bool> pinnedToTail;
    QSet<QUuid> awaitingTailPin;

    // The running stream's lines; dropping the stream cancels its consumption.
    std::unique_ptr<LogLineStream> consumeStream;
    std::optional<Scheduler::TaskID> saveTask;
    quint64 saveGen = 0;
    QList<LanePredicateEvaluator> laneEvaluators;
    Events pending;
    Events spareQueue;
    std::optional<Scheduler::TaskID> flushTask;
    // The drain that a cancelled flush still owes its queue.
    std::optional<Scheduler::TaskID> owedDrain;
    quint64 ingestGen = 0;
    bool userEdits = false;
    mutable QHash<QUuid, LaneDisplayCache> displayCache;
    std::function<void()> openBaseFilterSheet;
    std::optional<WindowLogSelection> selection;
    std::optional<QUuid> focusedLane;
    QSet<QUuid> editing;
    QHash<QUuid, LaneModel> snapshots;
    bool closed = false;
};

Q_DECLARE_METATYPE(WindowViewModel::RowsDelta)
