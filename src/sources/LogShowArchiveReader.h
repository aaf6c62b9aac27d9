#pragma once

#include "sources/LogArchiveReading.h"
#include "sources/LogShowRun.h"

#include <QStringList>
#include <array>
#include <chrono>
#include <optional>

class Scheduler;

// Reads archive pages with the log tool's "show": first over a short span next to the anchor,
// then over wider spans until the page is full, each run on the sources thread pool.
class LogShowArchiveReader final : public LogArchiveReading {
public:
    // Seconds of the widening runs; after them one run without bounds.
    static constexpr std::array<qint64, 6> spans{60, 300, 1800, 14400, 86400, 604800};
    // A cancelled run whose child has not ended this long after the termination is killed.
    static constexpr std::chrono::seconds killDelay{2};

    // One run of the tool: its arguments and the query it collects for.
    using Runner = std::function<LogArchivePageResult(
        const QStringList &arguments, const LogArchiveQuery &query)>;

    // `scheduler` times the kill after a cancellation; it must outlive every read and belong to
    // the caller's thread.
    explicit LogShowArchiveReader(Scheduler &scheduler);

    std::shared_ptr<LogArchiveReadTask> readEvents(const QString &archivePath,
        const LogArchiveQuery &query, QObject *context, Completion completion) override;

    // The whole page read on the calling thread, each run through `run`; `cancelled` is
    // checked before each run.
    static LogArchivePageResult readPage(const QString &archivePath, const LogArchiveQuery &query,
        const Runner &run, const std::function<bool()> &cancelled);

    static QStringList showArguments(const QString &archivePath, const LogArchiveQuery &query,
        std::optional<qint64> spanSeconds);
    // Local time in the current zone, "yyyy-MM-dd HH:mm:ss", the fraction dropped.
    static QString dateArgument(LogArchiveTime time);
    // "Nd", "Nh" or "Nm", cut towards zero, at least 1.
    static QString durationArgument(qint64 seconds);

private:
    Scheduler &scheduler;
};
