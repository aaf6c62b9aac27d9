/*
 * Words a live stream failure for the user: status 1 without error text reads "Log stream exited
 * with code 1.", and with text the code is followed by a colon and that text.
 */
#include "sources/LogStreamError.h"

QString LogStreamError::description() const
{
    switch (kind) {
    case Kind::launchFailed:
        return QStringLiteral("Failed to start log stream: ") + message;
    case Kind::processExited:
        if (message.isEmpty())
            return QStringLiteral("Log stream exited with code ") + QString::number(status) + u'.';
        return QStringLiteral("Log stream exited with code ") + QString::number(status)
            + QStringLiteral(": ") + message;
    case Kind::alreadyRunning:
        return QStringLiteral("Log stream is already running.");
    case Kind::notRunning:
        return QStringLiteral("Log stream is not running.");
    }
    return {};
}
