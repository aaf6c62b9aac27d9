/*
 * Maps log levels to text and back: parsing scans allLogLevels and compares with rawValue, so a
 * level missing from that array could be written but not read again.
 */
#include "model/LogLevel.h"

#include "model/RawValue.h"

QString rawValue(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return QStringLiteral("debug");
    case LogLevel::Info:
        return QStringLiteral("info");
    case LogLevel::Default:
        return QStringLiteral("default");
    case LogLevel::Error:
        return QStringLiteral("error");
    case LogLevel::Fault:
        return QStringLiteral("fault");
    }
    // Reached only by a value outside the enumeration; the result is a null string.
    return {};
}

QString logLevelDisplayName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return QStringLiteral("Debug");
    case LogLevel::Info:
        return QStringLiteral("Info");
    case LogLevel::Default:
        return QStringLiteral("Default");
    case LogLevel::Error:
        return QStringLiteral("Error");
    case LogLevel::Fault:
        return QStringLiteral("Fault");
    }
    return {};
}

std::optional<LogLevel> logLevelFromRawValue(QStringView text)
{
    return enumFromRawValue(allLogLevels, text);
}

std::optional<LogLevel> logLevelFromLenient(QStringView text)
{
    // Trimming and lowering come before the exact lookup, so " Error\n" is looked up as "error".
    return logLevelFromRawValue(text.trimmed().toString().toLower());
}
