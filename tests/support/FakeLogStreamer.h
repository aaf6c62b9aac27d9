#pragma once

#include "sources/LogStreamProviding.h"

#include <QList>

// An in-memory live source for session tests. It records every start and stop; the test plays
// the child's part with `emitLines` and `end`. Lines reach the stream's consumer through the
// event loop, as they do from the real streamer (`QCoreApplication::processEvents` delivers
// them).
class FakeLogStreamer final : public LogStreamProviding {
public:
    struct Start {
        bool host = true;
        LogStreamLevel level = LogStreamLevel::Debug;
        std::optional<QString> predicate;
        QString executable;
        QStringList arguments;
    };

    std::unique_ptr<LogLineStream> hostStream(LogStreamLevel level,
                                              const std::optional<QString> &predicate) override;
    std::unique_ptr<LogLineStream> processStream(const QString &executable,
                                                 const QStringList &arguments) override;
    void stop() override;
    void setTerminationHandler(TerminationHandler newHandler) override
    {
        handler = std::move(newHandler);
    }

    // Sends lines to the running stream.
    void emitLines(const LogLines &lines);
    // Ends the running stream by itself: finishes it and calls the handler with `result`.
    void end(const LogStreamResult &result = {});
    // A start while running finishes the new stream at once, as the real process does.
    bool isRunning() const { return *running != nullptr; }

    QList<Start> starts;
    int stopCount = 0;
    TerminationHandler handler;

private:
    std::unique_ptr<LogLineStream> begin(Start start);
    // Shared with the streams' termination callbacks, which may outlive the fake.
    std::shared_ptr<std::shared_ptr<LogLineSink>> running =
        std::make_shared<std::shared_ptr<LogLineSink>>();
};
