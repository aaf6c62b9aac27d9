/*
 * Converts match modes to and from raw text and JSON, with both readers built on rawValue.
 */
#include "model/MatchMode.h"

#include "model/RawValue.h"

QString rawValue(MatchMode mode)
{
    switch (mode) {
    case MatchMode::Filtered:
        return QStringLiteral("filtered");
    case MatchMode::All:
        return QStringLiteral("all");
    }
    return {};
}

std::optional<MatchMode> matchModeFromRawValue(QStringView text)
{
    return enumFromRawValue(allMatchModes, text);
}

QJsonValue toJson(MatchMode mode)
{
    return rawValue(mode);
}

std::expected<MatchMode, QString> matchModeFromJson(const QJsonValue &value)
{
    // The key only labels the error text; the caller has already picked the value out.
    return enumFromJson(allMatchModes, value, u"matchMode");
}
