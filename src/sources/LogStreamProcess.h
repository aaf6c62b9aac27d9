#pragma once

#include "model/LogStreamLevel.h"
#include "sources/LogLineStream.h"
#include "sources/LogStreamError.h"

#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Scheduler;
struct LogStreamCore;

// Runs one live stream child at a time and turns its standard output into a line stream. The
// object lives on the main thread; the child and its pipes are served on the stream I/O thread,
// so a busy main thread never stalls the pipe (the line stream is unbounded instead).
//
// Every start, stop, failure and processed end moves the generation on; work of a launch whose
// generation is no longer current is dropped, so a stopped child never reaches the termination
// handler and never delivers another line.
class LogStreamProcess final : public QObject {
    Q_OBJECT
public:
    using TerminationHandler = std::function<void(const LogStreamResult &)>;

    // A child that has not ended this long after a stop is killed.
    static constexpr std::chrono::seconds killDelay{2};

    // `scheduler` times the kill after a stop; it must outlive this object.
    explicit LogStreamProcess(Scheduler &scheduler, QObject *parent = nullptr);
    // Stops what runs.
    ~LogStreamProcess() override;

    // The log tool's stream arguments: "stream", "--style", "ndjson", "--level", the level,
    // "--source", then "--predicate" and the predicate unchanged when it narrows the log.
    static QStringList streamArguments(
        LogStreamLevel level, const std::optional<QString> &predicate);

    // Starts `executable` with `arguments`, its lines going to `sink`. While a child is
    // registered the sink is finished at once and nothing else happens. A launch failure
    // finishes the sink and reports `launchFailed`. The end of the child delivers its last
    // output (the pipes are read to their end first), then an unfinished last line, then finishes
    // the sink and reports success for status 0 and `processExited` otherwise. The consumer
    // ending the stream stops the child.
    void start(const std::shared_ptr<LogLineSink> &sink, const QString &executable,
        const QStringList &arguments);
    // Stops the launch of `generation` if it is current: its stream finishes without its
    // unfinished last line, the child gets SIGTERM and, `killDelay` later, SIGKILL if it still
    // runs. The handler is not called.
    void stop(quint64 generation);
    quint64 generation() const;
    // True while a started child has not been stopped, failed or ended.
    bool isRunning() const;

    // Called on this object's thread, after the stream's last lines and its end were posted.
    void setTerminationHandler(TerminationHandler handler);

private:
    std::shared_ptr<LogStreamCore> core;
};
