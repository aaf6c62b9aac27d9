#pragma once

#include "sources/LogStreamProviding.h"

#include <QList>

// A live source whose runs the test drives: it records every start, feeds lines into the
// current run's stream and reports the run's end through the installed handler.
class ScriptedStreamer final : public LogStreamProviding {
public:
    struct HostCall {
        LogStreamLevel level;
        std::optional<QString> predicate;
    };
    struct ProcessCall {
        QString executable;
        QStringList arguments;
    };
    // The producing end of one run's line stream.
    struct Run {
        std::shared_ptr<LogLineSink> sink;
        void yield(LogLines lines) const
        {
            if (sink)
                sink->yield(std::move(lines));
        }
    };

    std::unique_ptr<LogLineStream> hostStream(LogStreamLevel level,
                                              const std::optional<QString> &predicate) override
    {
        hostCalls.append({level, predicate});
        return begin();
    }
    std::unique_ptr<LogLineStream> processStream(const QString &executable,
                                                 const QStringList &arguments) override
    {
        processCalls.append({executable, arguments});
        return begin();
    }
    void stop() override
    {
        ++stops;
        if (current.sink)
            current.sink->finish();
        current = {};
    }
    void setTerminationHandler(TerminationHandler handler) override
    {
        installedHandler = std::move(handler);
    }

    // Lines of the current run, as the child would write them.
    void emitLines(const QList<QByteArray> &lines) const { current.yield(lines); }
    // The current run ends with `result`, reported as the real streamer reports it.
    void terminate(const LogStreamResult &result)
    {
        if (current.sink)
            current.sink->finish();
        current = {};
        if (installedHandler)
            installedHandler(result);
    }

    Run currentRun() const { return current; }
    TerminationHandler terminationHandler() const { return installedHandler; }
    const QList<HostCall> &hostStreams() const { return hostCalls; }
    const QList<ProcessCall> &processStreams() const { return processCalls; }
    int startCount() const { return int(hostCalls.size() + processCalls.size()); }
    int stopCount() const { return stops; }

    // When set, every start fails to launch: the stream ends at once and the handler hears
    // of it before the start returns.
    std::optional<LogStreamError> failLaunchWith;

private:
    std::unique_ptr<LogLineStream> begin()
    {
        auto [stream, sink] = LogLineSink::create();
        current = {sink};
        if (failLaunchWith)
            terminate(std::unexpected(*failLaunchWith));
        return std::move(stream);
    }

    QList<HostCall> hostCalls;
    QList<ProcessCall> processCalls;
    Run current;
    TerminationHandler installedHandler;
    int stops = 0;
};
