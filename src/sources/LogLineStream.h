#pragma once

#include "model/LogEvent.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>

// Lines of a child's standard output: UTF-8 text without the line feed, always valid UTF-8.
using LogLines = QList<QByteArray>;
// Lines read as log entries.
using LogEntries = QList<LogEventPtr>;

struct LogLineChannel;

// The consuming end of an unbounded line stream, living on the thread that made it (the main
// thread). Lines written by the producer on any thread arrive here as batches, in order: one
// `linesReceived` carries every line that came in since the previous one, so a busy consumer
// gets fewer, larger batches and the producer never waits for it. After the producer finishes,
// the last batch is followed by `finished`. Nothing is ever emitted from inside a call made by
// the consumer, so signals may be connected after the stream is made.
class LogLineStream final : public QObject {
    Q_OBJECT
public:
    ~LogLineStream() override;

    // Ends the stream from the consuming side: lines not yet delivered are dropped, `finished` is
    // not emitted, and the producer learns that nobody listens any more. Destroying the stream
    // does the same.
    void cancel();
    // True once `finished` has been emitted or the stream was cancelled.
    bool hasEnded() const { return ended; }

    // From now on the producer reads each line as a log entry on its own thread, and what it
    // yields arrives through `entriesReceived` instead of `linesReceived`: parsing a firehose is
    // then not the consumer's work. Lines that are not entries are dropped. Lines yielded
    // before this call still arrive as lines, before any entry.
    void parseIntoEntries();

signals:
    void linesReceived(const LogLines &lines);
    void entriesReceived(const LogEntries &entries);
    void finished();

private:
    friend class LogLineSink;
    friend struct LogLineChannel;
    explicit LogLineStream(std::shared_ptr<LogLineChannel> channel);
    void deliver();
    void end();

    std::shared_ptr<LogLineChannel> channel;
    bool ended = false;
};

// The producing end of a line stream. Every operation may be called from any thread, also
// after the consumer has gone.
class LogLineSink {
public:
    // A new stream and its producing end.
    static std::pair<std::unique_ptr<LogLineStream>, std::shared_ptr<LogLineSink>> create();

    // Appends lines; they are dropped once the stream has finished or been cancelled.
    void yield(LogLines lines);
    // Finishes the stream after the lines yielded so far. Further calls do nothing.
    void finish();
    bool isFinished() const;
    // `callback` runs once on the consumer's thread when the stream ends for any reason: its
    // finish has been delivered, the consumer cancelled, or the stream was destroyed. Set it
    // before the stream can end.
    void onTermination(std::function<void()> callback);

private:
    explicit LogLineSink(std::shared_ptr<LogLineChannel> channel)
        : channel(std::move(channel))
    {
    }
    std::shared_ptr<LogLineChannel> channel;
};
