#include "model/LogStreamLevel.h"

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
    for (LogStreamLevel level : allLogStreamLevels) {
        if (text == rawValue(level))
            return level;
    }
    return std::nullopt;
}
