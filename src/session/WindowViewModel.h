#pragma once

#include "base/Scheduler.h"
#include "filter/BaseFilterSummary.h"
#include "filter/LaneIngestion.h"
#include "filter/MessageSearch.h"
#include "model/LaneModel.h"
#include "model/LogArchive.h"
#include "model/LogCellRow.h"
#include "model/LogEvent.h"
#include "session/SessionServices.h"
#include "session/WindowArchivePager.h"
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
// Observation: what belongs to one lane is announced by `laneChanged` with the lane's ID and
// what moved, and its rows by `laneRowsChanged`; the rest has one signal per property. Each
// signal fires when its value really changed.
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

    // What of one lane moved, as `laneChanged` reports it.
    enum class LaneChange : quint16 {
        // The lane's own fields in the document: title, pause, filter, width, order, ….
        Fields = 1 << 0,
        // Its entries; how its rows moved comes with `laneRowsChanged`.
        Entries = 1 << 1,
        // Whether it is in `followLiveLaneIDs`.
        Follow = 1 << 2,
        // Its `laneScrollToLiveToken` entry.
        ScrollToLive = 1 << 3,
        // Its `laneScrollPins` entry.
        ScrollPin = 1 << 4,
        // Its `laneArchiveLoading` entry.
        Loading = 1 << 5,
        // Whether it reached the archive's start or end.
        Edges = 1 << 6,
        // Whether the user emptied it.
        Cleared = 1 << 7,
        // Its predicate's validation error.
        PredicateError = 1 << 8,
    };
    Q_DECLARE_FLAGS(LaneChanges, LaneChange)
    Q_FLAG(LaneChanges)

    // How a lane's displayed rows moved since the last signal for that lane: drop
    // `removedFromFront` and `removedFromBack` rows, then add `prepended` rows before and
    // `appended` after; rows already shown are unchanged. With `reset` the rows are read again
    // as a whole.
    struct RowsDelta {
        qsizetype removedFromFront = 0;
        qsizetype appended = 0;
        qsizetype prepended = 0;
        qsizetype removedFromBack = 0;
        bool reset = false;
        static RowsDelta whole() { return {.reset = true}; }
        bool operator==(const RowsDelta &) const = default;
    };

    // --- observable state ---
    const WindowState &document() const { return doc; }
    const Events &sessionEventBuffer() const { return sessionBuffer; }
    const std::optional<QString> &streamError() const { return streamErrorText; }
    const std::optional<QString> &saveError() const { return saveErrorValue; }
    bool simulatorDisconnected() const { return simDisconnected; }
    bool simulatorDisconnectPrompt() const { return simDisconnectPrompt; }
    void setSimulatorDisconnectPrompt(bool value);
    bool isStreaming() const { return streaming; }
    qint64 scrollToLiveToken() const { return scrollToLive; }
    qint64 lanePauseBroadcastPulse() const { return pauseBroadcastPulse; }
    bool hasUserEdits() const { return userEdits; }
    // The clock the session runs its delays on; the window's views time theirs by it too.
    Scheduler *scheduler() const { return services.scheduler; }

    // Each lane's state, gathered from its record.
    Events laneBuffer(const QUuid &laneID) const;
    QHash<QUuid, Events> laneBuffers() const;
    QSet<QUuid> followLiveLaneIDs() const;
    QHash<QUuid, qint64> laneScrollToLiveToken() const;
    QHash<QUuid, QString> predicateErrorByLane() const;
    QHash<QUuid, LaneArchiveLoadKind> laneArchiveLoading() const;
    QHash<QUuid, LaneScrollPin> laneScrollPins() const;
    QSet<QUuid> laneArchiveCleared() const;
    QHash<QUuid, bool> laneReachedArchiveStart() const;
    QHash<QUuid, bool> laneReachedArchiveEnd() const;
    QHash<QUuid, LogArchiveTime> laneVisibleAnchorDate() const;
    QHash<QUuid, QString> laneVisibleEventID() const;
    QHash<QUuid, bool> lanePinnedToTail() const;
    QSet<QUuid> laneAwaitingTailPin() const;
    QSet<QUuid> editingLaneIDs() const;
    QHash<QUuid, LaneModel> editSnapshots() const;

    // The session's own bookkeeping, read by its tests; nothing notifies of it.
    bool streamStopRequested() const { return stopRequested; }
    quint64 streamGeneration() const { return streamGen; }
    const QList<LanePredicateEvaluator> &evaluators() const { return laneEvaluators; }
    const Events &pendingEvents() const { return pending; }
    quint64 ingestGeneration() const { return ingestGen; }
    quint64 saveGeneration() const { return saveGen; }
    bool isFlushPending() const { return flushTask.has_value(); }
    bool isSavePending() const { return saveTask.has_value(); }
    bool isClosed() const { return closed; }

    const std::optional<WindowLogSelection> &selectedLog() const { return selection; }
    const std::optional<QUuid> &focusedLogListLaneID() const { return focusedLane; }
    void setFocusedLogListLaneID(std::optional<QUuid> laneID);
    void setSelectedLog(std::optional<WindowLogSelection> value);

    // Asks the window's lanes grid, through `openBaseFilterSheetRequested`, to open the base
    // filter sheet.
    void onOpenBaseFilterSheet();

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
    std::optional<SelectedDetail> selectedDetail(
        const QUuid &laneID, const std::optional<QString> &eventID = {}) const;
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
    static inline const QString confirmGlobalStreamText
        = QStringLiteral("Confirm using the global log stream.");
    static inline const QString narrowStreamText
        = QStringLiteral("Add at least one filter to narrow the log stream.");
    // Stores a new base filter and restarts the stream or reloads the archive lanes with it; the
    // message says why it was refused, and then nothing changed.
    std::optional<QString> applyBaseFilter(const FieldConfig &edited, bool allowUnfiltered);
    BaseFilterNavDetail baseFilterSummary() const;
    // Queries every lane's page again, each near where the user was reading it.
    void reloadArchiveLanes();

    // --- archive paging ---
    bool isArchiveMissing() const;
    LogArchiveAnchor archiveAnchor(const QUuid &laneID) const;
    void loadArchivePage(const QUuid &laneID, const LogArchiveAnchor &anchor,
        LaneArchiveLoadKind kind, qint64 pageLimit, qint64 totalLimit);
    void mergeArchivePage(const QUuid &laneID, const Events &page, const LogArchiveAnchor &anchor,
        LaneArchiveLoadKind kind, qint64 totalLimit, qint64 pageLimit);
    void pinLaneScroll(const QUuid &laneID, const QString &eventID);
    void recordArchiveScrollPosition(
        const QUuid &laneID, const std::optional<QString> &eventID, bool atTail);
    void confirmTailPinned(const QUuid &laneID);
    void loadArchivePageAtEdge(
        const QUuid &laneID, double offset, double contentHeight, double viewportHeight);
    // The lane's search text; an archive window reloads the lane once typing pauses.
    void setLocalSearchText(const QUuid &laneID, const QString &text);
    void scheduleArchiveSearch(const QUuid &laneID);

signals:
    // --- one lane ---
    void laneChanged(const QUuid &laneID, WindowViewModel::LaneChanges what);
    void laneRowsChanged(const QUuid &laneID, WindowViewModel::RowsDelta delta);

    // --- the window ---
    void documentChanged();
    void selectedLogChanged();
    void focusedLogListLaneIDChanged();
    void editingLaneIDsChanged();
    void streamErrorChanged();
    void saveErrorChanged();
    void isStreamingChanged();
    void simulatorDisconnectedChanged();
    void simulatorDisconnectPromptChanged();
    void scrollToLiveTokenChanged();
    void lanePauseBroadcastPulseChanged();
    void hasAnyEventsChanged();
    void hasUserEditsChanged();
    void openBaseFilterSheetRequested();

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
    // of the buffer can be followed without filtering again. Rows are made when they are asked
    // for: `rows` holds those of the first `rows.size()` entries, and a firehose whose rows
    // nobody reads makes none.
    struct LaneDisplayCache {
        LaneDisplayCacheKey key;
        Events events;
        QList<LogCellRow> rows;
        QList<qint64> positions;
        qint64 base = 0;

        // Makes the rows not made yet.
        const QList<LogCellRow> &madeRows();
    };
    struct UndecidedPredicate {
        QString predicate; // the lane's predicate the message belongs to
        QString message;
    };
    // Everything the session holds for one lane; removing the record forgets the lane.
    struct LaneSession {
        Events buffer;
        // Whether the lane takes part in ingestion; a record may outlive its lane's buffer
        // (a follow mark survives a reset that dropped the lane).
        bool hasBuffer = false;
        mutable std::optional<LaneDisplayCache> display;
        bool followsLive = false;
        std::optional<qint64> scrollToLiveToken;
        std::optional<LaneScrollPin> scrollPin;
        std::optional<QString> predicateError;
        // Set when the predicate could not be decided for an entry.
        std::optional<UndecidedPredicate> undecided;
        LaneArchiveCursor archive;
        bool editing = false;
        std::optional<LaneModel> editSnapshot;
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

    // The lane's record, made when it has none.
    LaneSession &laneSession(const QUuid &laneID);
    const LaneSession *findLaneSession(const QUuid &laneID) const;
    template <typename T, typename Pick> QHash<QUuid, T> gatherLanes(Pick pick) const;
    QSet<QUuid> lanesWhere(bool (*test)(const LaneSession &)) const;

    template <typename T> void assign(T &member, T value, void (WindowViewModel::*changed)());
    void setStreamError(std::optional<QString> value);
    void setSaveError(std::optional<QString> value);
    void setIsStreaming(bool value);
    void setStreamStopRequested(bool value);
    void setSimulatorDisconnected(bool value);
    void bumpStreamGeneration();
    void bumpIngestGeneration();
    void bumpSaveGeneration();
    void bumpLaneScrollToken(const QUuid &laneID);
    void setFollows(const QUuid &laneID, bool follows);
    // Announces a change of the document: the window's signal, and each lane whose fields
    // differ from `before`.
    void documentEdited(const QList<LaneModel> &before);
    void laneFieldsEdited(const QUuid &laneID);
    void noteHasAnyEvents();
    // Lane signals collected while walking the records, sent once the walk is over: a receiver
    // may add or remove lanes.
    using LaneAnnouncements = QList<std::pair<QUuid, LaneChanges>>;
    void announce(const LaneAnnouncements &changes);
    // Lifts the window's own pause, stores it and starts the stream when the window may stream.
    void unpauseWindowAndStart();
    // Lets lanes the user cleared load again.
    void forgetClearedLane(const QUuid &laneID);
    void forgetClearedLanes();
    void setLoading(const QUuid &laneID, std::optional<LaneArchiveLoadKind> kind);
    void setEdges(const QUuid &laneID, std::optional<bool> start, std::optional<bool> end);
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
    void loadArchivePage(const QUuid &laneID, const WindowArchivePager::Request &request);
    void markEditedAndSave();
    bool archiveExists() const;
    void setArchiveMissing();
    void archivePageFinished(const QUuid &laneID, quint64 generation,
        const LogArchivePageResult &result, const WindowArchivePager::Request &request);
    void archiveSearchTask(const QUuid &laneID);
    void cancelPageRead(const QUuid &laneID);
    void setLaneBuffer(const QUuid &laneID, Events events);
    // Writes an archive page into the lane, following the rows shown when the page only added
    // entries at an edge.
    void spliceLaneBuffer(const QUuid &laneID, const WindowArchivePager::Merged &merged);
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
    RowsDelta advanceDisplayCache(LaneSession &lane, qsizetype oldCount, const LogEventPtr &oldLast,
        qsizetype trimmed, qsizetype appended);
    void consumeLines(const LogLines &lines);
    void deliverStreamTermination(quint64 generation, const LogStreamResult &result);
    void handleStreamTermination(const LogStreamResult &result);
    void dropConsumer();

    WindowState doc;
    QHash<QUuid, LaneSession> lanes;
    mutable std::optional<LaneDisplayCache> orphanDisplay;
    Events sessionBuffer;
    bool anyEvents = false;
    std::optional<QString> streamErrorText;
    std::optional<QString> saveErrorValue;
    bool simDisconnected = false;
    bool simDisconnectPrompt = false;
    bool stopRequested = false;
    quint64 streamGen = 0;
    bool streaming = false;
    qint64 scrollToLive = 0;
    qint64 pauseBroadcastPulse = 0;

    Services services;
    WindowArchivePager pager;

    // One counter for the window's whole life, never reset with the pins: the views act only on
    // a token above the last one they saw, so a token must never be 0 or come round again.
    qint64 lastScrollPinToken = 0;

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
    std::optional<WindowLogSelection> selection;
    std::optional<QUuid> focusedLane;
    bool closed = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(WindowViewModel::LaneChanges)
Q_DECLARE_METATYPE(WindowViewModel::RowsDelta)
