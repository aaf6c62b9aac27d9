/*
 * Connects the session interfaces to the real application settings and process environment, asking
 * the source on each call.
 */
#include "session/SessionServices.h"

#include "storage/AppSettings.h"

#include <QtGlobal>

bool AppSessionSettings::promptIfSimulatorDisconnects() const
{
    return settings.promptIfSimulatorDisconnects();
}

std::optional<QString> ProcessEnvironment::variable(const QString &name) const
{
    const QByteArray key = name.toLocal8Bit();
    // Separates an unset variable from one set to nothing, which gives an empty string.
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}
