#pragma once

#include "sources/LogArchiveReading.h"

#include <QByteArray>
#include <QStringList>
#include <atomic>
#include <deque>

// Cuts one run's output into entries and keeps at most the page limit of those on the right
// side of the anchor: for `after` the first ones (the oldest), for every other anchor the last
// ones (the newest). Memory stays bounded by the limit whatever the output size.
class LineCollector {
public:
    explicit LineCollector(LogArchiveQuery query);

    void consume(QByteArrayView chunk);
    // Parses an unfinished last line and drops an incomplete character at the very end.
    QList<LogEventPtr> finish();

    bool matchesAnchor(const LogEvent &event) const;
    // True once no later line can change the page: the first entries after the cursor are in.
    bool isComplete() const;

private:
    void consumeLine(QByteArrayView line);

    LogArchiveQuery query;
    qint64 capacity;
    QByteArray pending;
    QByteArray remainder;
    std::deque<LogEventPtr> kept;
};

// Requests that background runs watch: `cancelled` terminates the child, `kill` (set a while
// later) kills one that ignores the termination.
struct LogShowRunControl {
    std::atomic<bool> cancelled = false;
    std::atomic<bool> kill = false;
};

// Runs the log tool once on the calling thread and collects its page. The run counts as
// cancelled only when `control` asked for it; a tool that dies of a signal by itself fails
// with the signal and its error text. Once the page is complete the tool is stopped, since the
// rest of its output could not be kept.
LogArchivePageResult runLogShow(const QString &tool, const QStringList &arguments,
    const LogArchiveQuery &query, const LogShowRunControl &control);
