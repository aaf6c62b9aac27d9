#pragma once

#include "base/Scheduler.h"
#include "model/LaneModel.h"
#include "model/LogArchive.h"
#include "model/LogEvent.h"
#include "sources/LogArchiveReading.h"
#include "storage/WindowState.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Where one lane of an archive window stands in the archive: its page read, the edges it has
// reached, the entry the user was reading, and whether the user emptied it.
struct LaneArchiveCursor {
    std::optional<LaneArchiveLoadKind> loading;
    std::shared_ptr<LogArchiveReadTask> read;
    // The read that may still land; any other answer is stale.
    quint64 generation = 0;
    bool cleared = false;
    // Absent until a page said either way.
    std::optional<bool> reachedStart;
    std::optional<bool> reachedEnd;
    std::optional<LogArchiveTime> visibleAnchorDate;
    std::optional<QString> visibleEventID;
    std::optional<bool> pinnedToTail;
    bool awaitingTailPin = false;
    std::optional<Scheduler::TaskID> searchTask;
};

// Pages a log archive into the lanes of one window: which page a lane asks for, the read that
// fetches it, and what the page makes of the entries the lane already holds. The lanes' cursors
// belong to the window session; the pager only reads and writes the one it is given.
class WindowArchivePager {
public:
    using Events = QList<LogEventPtr>;

    struct Request {
        LogArchiveAnchor anchor;
        LaneArchiveLoadKind kind = LaneArchiveLoadKind::Rescan;
        qint64 pageLimit = 1;
        qint64 totalLimit = 1;
    };

    // What a page does to its lane. The counts say how the old entries became the new ones:
    // drop from the front and back, then add before and after; `replaced` means they did not.
    struct Merged {
        Events entries;
        bool replaced = false;
        qsizetype removedFromFront = 0;
        qsizetype removedFromBack = 0;
        qsizetype prepended = 0;
        qsizetype appended = 0;
        std::optional<bool> reachedStart;
        std::optional<bool> reachedEnd;
        std::optional<bool> pinnedToTail;
        // A page at the archive's end: the lane scrolls to its tail and waits for the view to
        // say it got there.
        bool scrollsToTail = false;
        // The entry the lane's list keeps in place.
        std::optional<QString> pinEventID;
    };

    explicit WindowArchivePager(std::shared_ptr<LogArchiveReading> reader);

    bool canRead() const { return reader != nullptr; }

    static Request newestPage(const LaneModel &lane);
    // Near the entry the user was reading, unless the lane was at its tail.
    static Request pageNearView(const LaneModel &lane, const LaneArchiveCursor &cursor);
    // The page beyond the edge the list is scrolled to, when it is close enough and not yet
    // reached; none otherwise.
    static std::optional<Request> edgePage(const LaneModel &lane, const LaneArchiveCursor &cursor,
        const Events &held, double offset, double contentHeight, double viewportHeight);
    static LogArchiveQuery query(
        const WindowState &document, const LaneModel &lane, const Request &request);

    // Starts the read, replacing one in flight. `done` runs for this read only, on `context`'s
    // thread; a read that a later start or a cancel overtook never reaches it.
    void start(LaneArchiveCursor &cursor, const QString &archivePath, const LogArchiveQuery &query,
        QObject *context, std::function<void(quint64, const LogArchivePageResult &)> done);
    // Whether the answer of read `generation` is the one the lane waits for.
    static bool isCurrent(const LaneArchiveCursor &cursor, quint64 generation)
    {
        return cursor.generation == generation;
    }
    // Cancels the read in flight; true when there was one.
    bool cancel(LaneArchiveCursor &cursor);

    static Merged merge(const Events &held, const Events &page, const Request &request,
        const std::optional<QString> &remembered);

private:
    std::shared_ptr<LogArchiveReading> reader;
    // One counter for every lane and the window's whole life, so that no answer of a cancelled
    // read can pass for a later one, not even in a lane made again under the same ID.
    quint64 lastGeneration = 0;
};
