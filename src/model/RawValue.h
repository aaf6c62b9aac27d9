#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <expected>
#include <optional>

// Shared construction of enumerations that travel as their raw text. Each enumeration provides
// rawValue(Enum) and the list of its cases; matching is exact (letter case included).
template <typename Enum, std::size_t N>
std::optional<Enum> enumFromRawValue(const std::array<Enum, N> &cases, QStringView text)
{
    for (Enum value : cases) {
        if (text == rawValue(value))
            return value;
    }
    return std::nullopt;
}

// A JSON string holding one of the raw values; any other JSON value is a decoding error that
// names the key.
template <typename Enum, std::size_t N>
std::expected<Enum, QString> enumFromJson(
    const std::array<Enum, N> &cases, const QJsonValue &value, QStringView key)
{
    if (!value.isString())
        return std::unexpected(QStringLiteral("\"%1\" is not a string").arg(key));
    if (auto decoded = enumFromRawValue(cases, value.toString()))
        return *decoded;
    return std::unexpected(
        QStringLiteral("\"%1\" holds an unknown value \"%2\"").arg(key, value.toString()));
}
