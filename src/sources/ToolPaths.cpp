/*
 * Picks the executable path for each external tool by trying the environment, the platform path
 * and the application's folder in that order.
 */
#include "sources/ToolPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ToolPaths {

QString locate(const char *variable, const QString &platformPath, const QString &ownName,
    const QString &applicationDir)
{
    const QString fromEnvironment = qEnvironmentVariable(variable);
    // Taken as it stands: unlike the platform path, neither this value nor the last fallback is
    // tested for existence.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QFileInfo platform(platformPath);
    if (platform.isFile() && platform.isExecutable())
        return platformPath;
    return QDir(applicationDir).filePath(ownName);
}

namespace {

QString applicationDir()
{
    // Without an application object the folder is empty, so the fallback becomes a relative path.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

} // namespace

QString logTool()
{
    return locate(logToolVariable, QString::fromLatin1(platformLogTool),
        QStringLiteral("quillmere-log"), applicationDir());
}

QString simulatorRunner()
{
    return locate(simulatorRunnerVariable, QString::fromLatin1(platformSimulatorRunner),
        QStringLiteral("quillmere-xcrun"), applicationDir());
}

} // namespace ToolPaths
