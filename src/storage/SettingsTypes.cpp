/*
 * Converts the settings enumerations to and from their stored names, and a text size to a scale
 * factor. The reverse lookups walk the array of cases and compare with rawValue(), so a new case
 * needs an entry in both its switch and its array.
 */
#include "storage/SettingsTypes.h"

namespace {

// The element type selects the rawValue() overload, so one loop serves the three enumerations.
template <typename E, std::size_t N>
std::optional<E> fromRaw(const std::array<E, N> &cases, QStringView text)
{
    for (const E value : cases) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}

} // namespace

QString rawValue(AppAppearanceMode mode)
{
    switch (mode) {
    case AppAppearanceMode::system:
        return QStringLiteral("system");
    case AppAppearanceMode::light:
        return QStringLiteral("light");
    case AppAppearanceMode::dark:
        return QStringLiteral("dark");
    }
    // Reached only by a value outside the declared cases, such as one cast from an integer.
    return {};
}

QString rawValue(LogTextSize size)
{
    switch (size) {
    case LogTextSize::small:
        return QStringLiteral("small");
    case LogTextSize::medium:
        return QStringLiteral("medium");
    case LogTextSize::large:
        return QStringLiteral("large");
    }
    return {};
}

QString rawValue(WindowReopenPlayState state)
{
    switch (state) {
    case WindowReopenPlayState::playAll:
        return QStringLiteral("playAll");
    case WindowReopenPlayState::pauseAll:
        return QStringLiteral("pauseAll");
    case WindowReopenPlayState::preserve:
        return QStringLiteral("preserve");
    }
    return {};
}

std::optional<AppAppearanceMode> appAppearanceModeFromRawValue(QStringView text)
{
    return fromRaw(allAppAppearanceModes, text);
}

std::optional<LogTextSize> logTextSizeFromRawValue(QStringView text)
{
    return fromRaw(allLogTextSizes, text);
}

std::optional<WindowReopenPlayState> windowReopenPlayStateFromRawValue(QStringView text)
{
    return fromRaw(allWindowReopenPlayStates, text);
}

LogTextSize logTextSizeFromStoredValue(const std::optional<QString> &text)
{
    if (!text)
        return LogTextSize::medium;
    // Must come before the general lookup, which does not know this text and would turn it into
    // medium.
    if (*text == u"extraLarge")
        return LogTextSize::large;
    // Case matters here: "Large" is no raw value and ends up as medium.
    return logTextSizeFromRawValue(*text).value_or(LogTextSize::medium);
}

double logTextSizeScale(LogTextSize size)
{
    switch (size) {
    case LogTextSize::small:
        return 0.9;
    case LogTextSize::medium:
        return 1.0;
    case LogTextSize::large:
        return 1.15;
    }
    // A value outside the enumeration is left unscaled, like medium.
    return 1.0;
}
