#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <array>
#include <expected>
#include <optional>

// How a lane shows each entry's time: not at all, as a time of day, or as date and time.
enum class TimestampFormat { None, Time, DateTime };

inline constexpr std::array<TimestampFormat, 3> allTimestampFormats{
    TimestampFormat::None, TimestampFormat::Time, TimestampFormat::DateTime};

// "none", "time", "dateTime".
QString rawValue(TimestampFormat format);

// Exact, case-sensitive: "datetime" is not a format.
std::optional<TimestampFormat> timestampFormatFromRawValue(QStringView text);

// JSON form: a string holding the raw value; anything else is a decoding error.
QJsonValue toJson(TimestampFormat format);
std::expected<TimestampFormat, QString> timestampFormatFromJson(const QJsonValue &value);
