/*
 * Converts timestamp formats to and from raw text and JSON; rawValue is the one place that spells
 * them, and the readers compare against it.
 */
#include "model/TimestampFormat.h"

#include "model/RawValue.h"

QString rawValue(TimestampFormat format)
{
    switch (format) {
    case TimestampFormat::None:
        return QStringLiteral("none");
    case TimestampFormat::Time:
        return QStringLiteral("time");
    case TimestampFormat::DateTime:
        return QStringLiteral("dateTime");
    }
    return {};
}

std::optional<TimestampFormat> timestampFormatFromRawValue(QStringView text)
{
    return enumFromRawValue(allTimestampFormats, text);
}

QJsonValue toJson(TimestampFormat format)
{
    return rawValue(format);
}

std::expected<TimestampFormat, QString> timestampFormatFromJson(const QJsonValue &value)
{
    // An unknown string and a non-string value give different error texts, both naming this key.
    return enumFromJson(allTimestampFormats, value, u"timestampFormat");
}
