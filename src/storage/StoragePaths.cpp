/*
 * Resolves the data folder and the defaults file path: a non-empty environment variable wins over
 * Qt's standard location, and one set to an empty string counts as unset.
 */
#include "storage/StoragePaths.h"

#include <QStandardPaths>

namespace StoragePaths {

std::optional<QString> applicationSupportDirectory()
{
    const QString overridden = qEnvironmentVariable("QUILLMERE_DATA_HOME");
    if (!overridden.isEmpty())
        return overridden;
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Qt gives an empty string when it cannot determine the location.
    if (location.isEmpty())
        return std::nullopt;
    return location;
}

QString defaultsFilePath()
{
    const QString overridden = qEnvironmentVariable("QUILLMERE_DEFAULTS_FILE");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)
        + QStringLiteral("/co.brindlework.quillmere/defaults.json");
}

} // namespace StoragePaths
