#pragma once

#include "sources/LogStreamProcess.h"
#include "sources/LogStreamProviding.h"

class Scheduler;

// A window's live source through the log tool; its one process is reused for every start.
class UnifiedLogStreamer final : public LogStreamProviding {
public:
    explicit UnifiedLogStreamer(Scheduler &scheduler);

    std::unique_ptr<LogLineStream> hostStream(
        LogStreamLevel level, const std::optional<QString> &predicate) override;
    std::unique_ptr<LogLineStream> processStream(
        const QString &executable, const QStringList &arguments) override;
    void stop() override;
    void setTerminationHandler(TerminationHandler handler) override;

    LogStreamProcess &process() { return streamProcess; }

private:
    LogStreamProcess streamProcess;
};
