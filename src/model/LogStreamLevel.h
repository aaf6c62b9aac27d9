#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The level given to the log tool ("--level"); it also selects the level flags of archive
// queries.
enum class LogStreamLevel { Info, Debug, Default };

inline constexpr std::array<LogStreamLevel, 3> allLogStreamLevels{
    LogStreamLevel::Info, LogStreamLevel::Debug, LogStreamLevel::Default};

// "info", "debug", "default".
QString rawValue(LogStreamLevel level);

// Exact, case-sensitive.
std::optional<LogStreamLevel> logStreamLevelFromRawValue(QStringView text);
