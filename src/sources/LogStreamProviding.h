#pragma once

#include "model/LogStreamLevel.h"
#include "sources/LogLineStream.h"
#include "sources/LogStreamError.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// A window's live source. One provider serves one window and runs at most one stream at a time.
class LogStreamProviding {
public:
    using TerminationHandler = std::function<void(const LogStreamResult &)>;

    virtual ~LogStreamProviding() = default;

    // The live log of this machine: the log tool with the stream arguments of `level` and
    // `predicate`.
    virtual std::unique_ptr<LogLineStream> hostStream(
        LogStreamLevel level, const std::optional<QString> &predicate)
        = 0;
    // Any stream program, such as the simulator runner with "simctl", "spawn", a device and
    // "log" ahead of the stream arguments.
    virtual std::unique_ptr<LogLineStream> processStream(
        const QString &executable, const QStringList &arguments)
        = 0;
    // Stops whatever runs now; its stream finishes and the handler is not called for it.
    virtual void stop() = 0;
    // Replaces the handler that learns how a stream ended by itself (or failed to start). It
    // runs on the provider's thread, after the stream's last lines and its end.
    virtual void setTerminationHandler(TerminationHandler handler) = 0;
};

// True exactly when "QUILLMERE_DISABLE_STREAMING" is "1": the application then never streams.
bool streamingDisabledByEnvironment();
