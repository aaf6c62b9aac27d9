#pragma once

#include <QString>

// Where the log tool and the simulator runner are found. Every caller that starts one of them
// asks here, so the choice is made in one place:
//  1. the environment variable ("QUILLMERE_LOG_TOOL", "QUILLMERE_SIM_RUNNER") when it is set and
//     not empty;
//  2. the platform's own program ("/usr/bin/log", "/usr/bin/xcrun") when it exists and may be run;
//  3. our own program ("quillmere-log", "quillmere-xcrun") installed beside the application.
namespace ToolPaths {

inline constexpr const char *logToolVariable = "QUILLMERE_LOG_TOOL";
inline constexpr const char *simulatorRunnerVariable = "QUILLMERE_SIM_RUNNER";
inline constexpr const char *platformLogTool = "/usr/bin/log";
inline constexpr const char *platformSimulatorRunner = "/usr/bin/xcrun";

QString logTool();
QString simulatorRunner();

// The rule above for one tool, with the folder of the application given, for tests.
QString locate(const char *variable, const QString &platformPath, const QString &ownName,
    const QString &applicationDir);

} // namespace ToolPaths
