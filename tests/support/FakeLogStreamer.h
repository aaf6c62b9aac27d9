#pragma once

#include "sources/LogStreamProviding.h"

#include <QList>

// A live source whose runs the test drives. It records every start and stop, feeds lines into
// the current run's stream and reports the run's end through the installed handler. Lines reach
// the stream's consumer through the event loop, as they do from the real streamer. Like the real
// one it runs at most one stream: a start while a run is going finishes the new stream at once.
class FakeLogStreamer final : public LogStreamProviding {
public:
    struct HostCall {
        LogStreamLevel level;
        std::optional<QString> predicate;
    };
    struct ProcessCall {
        QString executable;
        QStringList arguments;
    };
    // The producing end of one run's line stream; it stays usable after the run is replaced.
    struct Run {
        std::shared_ptr<LogLineSink> sink;
        void yield(LogLines lines) const
        {
            if (sink)
                sink->yield(std::move(lines));
        }
    };

    std::unique_ptr<LogLineStream> hostStream(
        LogStreamLevel level, const std::optional<QString> &predicate) override;
    std::unique_ptr<LogLineStream> processStream(
        const QString &executable, const QStringList &arguments) override;
    void stop() override;
    void setTerminationHandler(TerminationHandler handler) override
    {
        installedHandler = std::move(handler);
    }

    // Lines of the current run, as the child would write them.
    void emitLines(const LogLines &lines) const { currentRun().yield(lines); }
    // The current run ends by itself with `result`, reported as the real streamer reports it.
    void terminate(const LogStreamResult &result = {});

    bool isRunning() const { return *running != nullptr; }
    Run currentRun() const { return {*running}; }
    TerminationHandler terminationHandler() const { return installedHandler; }
    const QList<HostCall> &hostStreams() const { return hostCalls; }
    const QList<ProcessCall> &processStreams() const { return processCalls; }
    int startCount() const { return int(hostCalls.size() + processCalls.size()); }
    int stopCount() const { return stops; }

    // When set, every start fails to launch: the stream ends at once and the handler hears
    // of it before the start returns.
    std::optional<LogStreamError> failLaunchWith;

private:
    std::unique_ptr<LogLineStream> begin();

    QList<HostCall> hostCalls;
    QList<ProcessCall> processCalls;
    TerminationHandler installedHandler;
    int stops = 0;
    // Shared with the streams' termination callbacks, which may outlive the fake.
    std::shared_ptr<std::shared_ptr<LogLineSink>> running
        = std::make_shared<std::shared_ptr<LogLineSink>>();
};
