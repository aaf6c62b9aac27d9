#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <array>
#include <expected>
#include <optional>

// What a lane shows: the entries matching its filter, or every entry of its window.
enum class MatchMode { Filtered, All };

inline constexpr std::array<MatchMode, 2> allMatchModes{MatchMode::Filtered, MatchMode::All};

// "filtered", "all".
QString rawValue(MatchMode mode);

// Exact, case-sensitive: "All" is not a match mode.
std::optional<MatchMode> matchModeFromRawValue(QStringView text);

// JSON form: a string holding the raw value. Anything else is a decoding error; defaults for an
// absent key belong to the record that holds the mode.
QJsonValue toJson(MatchMode mode);
std::expected<MatchMode, QString> matchModeFromJson(const QJsonValue &value);
