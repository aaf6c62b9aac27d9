/*
 * Runs the log tool as a child and turns its output into one page of entries. `runLogShow` polls
 * the child on the calling thread, feeds each chunk to a `LineCollector` and acts on the control
 * flags between short waits. The collector joins chunks into lines, parses them, and drops what
 * lies outside the anchor or beyond the limit.
 */
#include "sources/LogShowRun.h"

#include "sources/ChildProcess.h"
#include "sources/Utf8Chunks.h"

#include <QProcess>

// `capacity` reads the member, as the parameter has been moved from, so `query` must stay declared
// before it. With 0 instead of at least 1, an `after` collector would be complete before its first
// line.
LineCollector::LineCollector(LogArchiveQuery query)
    : query(std::move(query))
    , capacity(std::max<qint64>(this->query.limit, 1))
{
}

// The tool's bounds are whole seconds, so the exact cut is made here. Both comparisons are strict:
// the entry at the cursor itself belongs to neither side, and the next page does not repeat it.
bool LineCollector::matchesAnchor(const LogEvent &event) const
{
    const LogArchiveCursor cursor{event.timestamp, event.id};
    switch (query.anchor.kind()) {
    case LogArchiveAnchor::Kind::Before:
        return cursor < query.anchor.cursor();
    case LogArchiveAnchor::Kind::After:
        return query.anchor.cursor() < cursor;
    case LogArchiveAnchor::Kind::Around:
    case LogArchiveAnchor::Kind::End:
        return true;
    }
    return true;
}

bool LineCollector::isComplete() const
{
    // Output comes oldest first: once the oldest entries after the cursor are in, later ones
    // cannot be kept.
    return query.anchor.kind() == LogArchiveAnchor::Kind::After && qint64(kept.size()) >= capacity;
}

void LineCollector::consumeLine(QByteArrayView line)
{
    if (line.isEmpty() || isComplete())
        return;
    const bool keepsFirst = query.anchor.kind() == LogArchiveAnchor::Kind::After;
    auto event = LogEvent::fromNdjsonLine(std::string_view(line.data(), size_t(line.size())));
    if (!event || !matchesAnchor(*event))
        return;
    // Filtering comes before counting, so the limit applies to matching entries. With a capacity
    // of 3, entries 1 to 5 leave 3, 4 and 5, or 1, 2 and 3 for `after`.
    kept.push_back(std::make_shared<const LogEvent>(std::move(*event)));
    if (!keepsFirst && qint64(kept.size()) > capacity)
        kept.pop_front();
}

// Chunks may end anywhere: "ab\ncd" followed by "ef\n" gives the lines "ab" and "cdef". `pending`
// carries the "cd" over, and `remainder` the bytes of a character that is cut in two.
void LineCollector::consume(QByteArrayView chunk)
{
    if (chunk.isEmpty())
        return;
    const QByteArray text = decodeUTF8Chunk(chunk, remainder);
    qsizetype start = 0;
    for (qsizetype newline; (newline = text.indexOf('\n', start)) >= 0; start = newline + 1) {
        const QByteArrayView piece(text.constData() + start, newline - start);
        if (pending.isEmpty()) {
            consumeLine(piece);
        } else {
            pending.append(piece);
            consumeLine(pending);
            pending.clear();
        }
    }
    pending.append(text.constData() + start, text.size() - start);
}

QList<LogEventPtr> LineCollector::finish()
{
    remainder.clear();
    consumeLine(pending);
    pending.clear();
    return QList<LogEventPtr>(kept.begin(), kept.end());
}

LogArchivePageResult runLogShow(const QString &tool, const QStringList &arguments,
    const LogArchiveQuery &query, const LogShowRunControl &control)
{
    QProcess process;
    prepareChildProcess(process);
    process.start(tool, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return std::unexpected(LogArchiveError::queryFailed(process.errorString()));

    LineCollector collector(query);
    QByteArray errorBytes;
    bool terminated = false;
    bool killed = false;
    bool stoppedComplete = false;
    for (;;) {
        // This kill is our own, so `stoppedComplete` records it; otherwise the exit by signal
        // would be taken for a failure below.
        if (collector.isComplete() && !stoppedComplete && !control.cancelled) {
            process.kill();
            stoppedComplete = true;
        }
        if (control.cancelled && !terminated) {
            process.terminate();
            terminated = true;
        }
        if (control.kill && !killed) {
            process.kill();
            killed = true;
        }
        // Short waits, so that a cancellation is seen promptly.
        const bool readable = process.waitForReadyRead(25);
        collector.consume(process.readAllStandardOutput());
        appendErrorBytes(errorBytes, process.readAllStandardError());
        // While output keeps coming, the state is not looked at, so a child that has ended is
        // drained first.
        if (readable)
            continue;
        if (process.state() == QProcess::NotRunning)
            break;
        // Waiting for the end here keeps the loop from spinning if the read wait returns at once
        // while the child still runs.
        process.waitForFinished(25);
    }
    // Output and error text left in the pipes when the child ended are read to the end.
    collector.consume(process.readAllStandardOutput());
    appendErrorBytes(errorBytes, process.readAllStandardError());
    QList<LogEventPtr> page = collector.finish();

    // Checked before the exit status, so a cancellation wins even over a page that is already
    // complete.
    if (control.cancelled)
        return std::unexpected(LogArchiveReadError::cancellation());
    const ChildExit exit = childExit(process);
    if (exit.succeeded() || stoppedComplete)
        return page;
    const QString text = trimmedErrorText(errorBytes);
    if (exit.bySignal) {
        QString message
            = QStringLiteral("The log tool ended by signal ") + QString::number(exit.status);
        message += text.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + text;
        return std::unexpected(LogArchiveError::queryFailed(message));
    }
    return std::unexpected(LogArchiveError::queryFailed(text));
}
