#pragma once

#include "model/LogArchive.h"
#include "model/LogEvent.h"

#include <QList>
#include <QObject>
#include <expected>
#include <functional>
#include <memory>

// Why a page read gave no page: an archive failure, or the caller cancelled the read (which a
// window ignores).
class LogArchiveReadError {
public:
    // Implicit, so that a failure can be returned where a read error is expected.
    LogArchiveReadError(LogArchiveError failure)
        : failure(std::move(failure))
    {
    }
    static LogArchiveReadError cancellation()
    {
        LogArchiveReadError error(LogArchiveError::queryFailed({}));
        error.cancelled = true;
        return error;
    }

    bool isCancellation() const { return cancelled; }
    // The failure; meaningless for a cancellation.
    const LogArchiveError &archiveError() const { return failure; }

    bool operator==(const LogArchiveReadError &) const = default;

private:
    LogArchiveError failure;
    bool cancelled = false;
};

// A page: entries oldest first, or why there is none.
using LogArchivePageResult = std::expected<QList<LogEventPtr>, LogArchiveReadError>;

inline bool isCancellation(const LogArchivePageResult &result)
{
    return !result && result.error().isCancellation();
}

// A page read in progress.
class LogArchiveReadTask {
public:
    virtual ~LogArchiveReadTask() = default;
    // Stops the read: its child is terminated and its result becomes a cancellation.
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
    // Without a context it runs on the application object's thread.
    virtual std::shared_ptr<LogArchiveReadTask> readEvents(const QString &archivePath,
        const LogArchiveQuery &query, QObject *context, Completion completion)
        = 0;
};
