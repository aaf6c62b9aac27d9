#pragma once

#include "model/LogArchive.h"
#include "model/LogEvent.h"

#include <QList>
#include <QObject>
#include <expected>
#include <functional>
#include <memory>
#include <variant>

// The read was cancelled by its caller; a window ignores it.
struct LogArchiveCancelled {
    bool operator==(const LogArchiveCancelled &) const = default;
};

using LogArchiveReadError = std::variant<LogArchiveError, LogArchiveCancelled>;
// A page: entries oldest first, or why there is none.
using LogArchivePageResult = std::expected<QList<LogEventPtr>, LogArchiveReadError>;

inline bool isCancellation(const LogArchivePageResult &result)
{
    return !result && std::holds_alternative<LogArchiveCancelled>(result.error());
}

// A page read in progress.
class LogArchiveReadTask {
public:
    virtual ~LogArchiveReadTask() = default;
    // Stops the read: its child is terminated and its result becomes LogArchiveCancelled.
    // Does nothing once the result is in.
    virtual void cancel() = 0;
};

// Reads pages of a log archive.
class LogArchiveReading {
public:
    using Completion = std::function<void(const LogArchivePageResult &)>;

    virtual ~LogArchiveReading() = default;

    // Reads one page in the background. `completion` runs once on `context`'s thread (the
    // caller's, never from inside this call), unless `context` has been destroyed by then.
    virtual std::shared_ptr<LogArchiveReadTask> readEvents(const QString &archivePath,
                                                           const LogArchiveQuery &query,
                                                           QObject *context,
                                                           Completion completion) = 0;
};
