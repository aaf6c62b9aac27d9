/*
 * Gives each stream level its raw text and finds a level by comparing text with those same
 * strings, so rawValue alone decides the spelling for both directions.
 */
#include "model/LogStreamLevel.h"

#include "model/RawValue.h"

QString rawValue(LogStreamLevel level)
{
    switch (level) {
    case LogStreamLevel::Info:
        return QStringLiteral("info");
    case LogStreamLevel::Debug:
        return QStringLiteral("debug");
    case LogStreamLevel::Default:
        return QStringLiteral("default");
    }
    return {};
}

std::optional<LogStreamLevel> logStreamLevelFromRawValue(QStringView text)
{
    return enumFromRawValue(allLogStreamLevels, text);
}
