#pragma once

#include <QString>
#include <expected>

// How a live log stream failed.
struct LogStreamError {
    enum class Kind { launchFailed, processExited, alreadyRunning, notRunning };

    Kind kind = Kind::launchFailed;
    // launchFailed: the reason the child could not be started; processExited: its error text.
    QString message;
    // processExited: the exit status, or the number of the signal that ended the child.
    qint32 status = 0;

    static LogStreamError launchFailed(QString message)
    {
        return {Kind::launchFailed, std::move(message), 0};
    }
    static LogStreamError processExited(qint32 status, QString errorText)
    {
        return {Kind::processExited, std::move(errorText), status};
    }
    static LogStreamError alreadyRunning() { return {Kind::alreadyRunning, {}, 0}; }
    static LogStreamError notRunning() { return {Kind::notRunning, {}, 0}; }

    // The user-facing description.
    QString description() const;

    bool operator==(const LogStreamError &) const = default;
};

// How a stream ended: success (also after a stop), or the failure.
using LogStreamResult = std::expected<void, LogStreamError>;
