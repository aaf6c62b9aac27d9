#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The five unified-log levels. Entries keep their level as free text; this type is only used by
// the level sets of field filters.
enum class LogLevel { Debug, Info, Default, Error, Fault };

// Levels go into QSet and QHash keys (level sets of filters).
inline size_t qHash(LogLevel level, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(level), seed);
}

// Every level in its canonical order (also the order of the filter editors' chooser).
inline constexpr std::array<LogLevel, 5> allLogLevels{
    LogLevel::Debug, LogLevel::Info, LogLevel::Default, LogLevel::Error, LogLevel::Fault};

// "debug", "info", "default", "error", "fault".
QString rawValue(LogLevel level);

// "Debug", "Info", "Default", "Error", "Fault": the level as the user reads it, also the message
// type entries carry.
QString logLevelDisplayName(LogLevel level);

// Exact construction: only the five raw values, letter case included.
std::optional<LogLevel> logLevelFromRawValue(QStringView text);

// Tolerant construction for stored filters: blanks and line breaks around the word and letter
// case are ignored; anything else gives nothing, so unknown names are dropped by the caller.
std::optional<LogLevel> logLevelFromLenient(QStringView text);
