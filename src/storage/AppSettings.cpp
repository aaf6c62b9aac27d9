/*
 * Keeps preferences in memory on top of a key-value store. Construction first migrates old keys
 * and then loads each field, with a fallback for absent or unknown values. The setters share one
 * path that updates the field, writes the store and then signals a change. The static readers
 * bypass the fields and query the store directly.
 */
#include "storage/AppSettings.h"

#include "model/LaneModel.h"
#include "storage/UserDefaults.h"

namespace {

// Empty both when the key holds no string and when the string names no known case, so callers need
// one fallback for both.
template <typename E>
std::optional<E> storedCase(
    UserDefaults &defaults, const QString &key, std::optional<E> (*fromRaw)(QStringView))
{
    const auto text = defaults.string(key);
    return text ? fromRaw(*text) : std::nullopt;
}

bool storedBoolean(UserDefaults &defaults, const QString &key, bool whenAbsent)
{
    // The presence test lets an absent key yield true while a stored false stays false.
    return defaults.contains(key) ? defaults.boolean(key) : whenAbsent;
}

} // namespace

AppSettings::AppSettings(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , defaults(defaults)
{
    // Must come before the reads below, or values held only under old keys would load as defaults.
    migrateLegacyKeys(defaults);
    // Fallbacks chosen while loading stay in memory; the store is not written until a setter runs.
    appearance = storedCase(defaults, SettingsKeys::appearanceMode, appAppearanceModeFromRawValue)
                     .value_or(AppAppearanceMode::dark);
    textSize = logTextSizeFromStoredValue(defaults.string(SettingsKeys::logTextSize));
    showFilepath = storedBoolean(defaults, SettingsKeys::showLogFilepath, true);
    footerTips = storedBoolean(defaults, SettingsKeys::statusFooterTipsEnabled, true);
    reopenPlayState = storedCase(
        defaults, SettingsKeys::windowReopenPlayState, windowReopenPlayStateFromRawValue)
                          .value_or(WindowReopenPlayState::preserve);
    promptOnDisconnect = storedBoolean(defaults, SettingsKeys::promptIfSimulatorDisconnects, true);
    suppressAllLogsConfirm = defaults.boolean(SettingsKeys::suppressAllLogsOnDeviceConfirm);
    historyLimit = storedDefaultLaneHistoryLimit(defaults);
    newWindowsWithoutLanes = defaults.boolean(SettingsKeys::createNewWindowsWithoutLanes);
}

qint64 AppSettings::storedDefaultLaneHistoryLimit(UserDefaults &defaults)
{
    // A stored integer is normalised here, while the fallback of 1000 is returned directly.
    const auto limit = defaults.integer(SettingsKeys::defaultLaneHistoryLimit);
    return limit ? LaneModel::normalizedHistoryLimit(*limit) : 1000;
}

// Can differ from defaultLaneHistoryLimit(), which after a set holds the value exactly as given,
// whereas this one is normalised.
qint64 AppSettings::currentDefaultLaneHistoryLimit()
{
    return storedDefaultLaneHistoryLimit(UserDefaults::standard());
}

LogCellTypographyPreset AppSettings::storedLogCellTypographyPreset(UserDefaults &defaults)
{
    const auto stored = defaults.object(SettingsKeys::logCellTypographyPreset);
    // The stored value may be of another type; get_if then gives null, and the result is the same
    // as for an absent key.
    const QString *text = stored ? std::get_if<QString>(&*stored) : nullptr;
    if (!text)
        return LogCellTypographyPreset::SystemMonospaced;
    return logCellTypographyPresetFromRawValue(*text).value_or(
        LogCellTypographyPreset::SystemMonospaced);
}

double AppSettings::storedLogTextSizeScale(UserDefaults &defaults)
{
    return logTextSizeScale(logTextSizeFromStoredValue(defaults.string(SettingsKeys::logTextSize)));
}

AppSettings &AppSettings::shared()
{
    // Lives to the end of the process, like the application object that outlives it.
    static AppSettings *settings = new AppSettings(UserDefaults::standard());
    return *settings;
}

void AppSettings::migrateLegacyKeys(UserDefaults &defaults)
{
    static const std::array<const char *, 5> names{"appearanceMode", "logTextSize",
        "statusFooterTipsEnabled", "windowReopenPlayState", "suppressAllLogsOnDeviceConfirm"};
    for (const char *name : names) {
        const QString current = QStringLiteral("quillmere.") + QLatin1String(name);
        // Anything under the current key wins, even a stored false. This also makes repeated runs
        // harmless: a value already copied is not overwritten by its old one.
        if (defaults.contains(current))
            continue;
        // For example, "quillmerre.logTextSize" is copied to "quillmere.logTextSize" with its
        // stored type, without being interpreted.
        if (auto legacy = defaults.object(QStringLiteral("quillmerre.") + QLatin1String(name)))
            (void)defaults.set(current, std::move(*legacy));
    }
}

// Common path of all setters. Booleans and 64-bit integers are stored as they are, other types
// through rawValue; if constexpr keeps the unused branches from being instantiated, so rawValue
// need not accept the plain types.
template <typename T>
void AppSettings::assign(T &slot, T value, void (AppSettings::*changed)(), const QString &key)
{
    // Must be compared before the slot is overwritten, or no change would ever be seen.
    const bool differs = !(slot == value);
    slot = value;
    // Written on every assignment, so that a default that was only implied becomes stored.
    if constexpr (std::is_same_v<T, bool>)
        (void)defaults.set(key, value);
    else if constexpr (std::is_same_v<T, qint64>)
        (void)defaults.set(key, value);
    else
        (void)defaults.set(key, rawValue(value));
    // Emitted last, so a receiver that calls the getter already sees the new value.
    if (differs)
        emit(this->*changed)();
}

void AppSettings::setAppearanceMode(AppAppearanceMode value)
{
    assign(appearance, value, &AppSettings::appearanceModeChanged, SettingsKeys::appearanceMode);
}

void AppSettings::setLogTextSize(LogTextSize value)
{
    assign(textSize, value, &AppSettings::logTextSizeChanged, SettingsKeys::logTextSize);
}

void AppSettings::setShowLogFilepath(bool value)
{
    assign(
        showFilepath, value, &AppSettings::showLogFilepathChanged, SettingsKeys::showLogFilepath);
}

void AppSettings::setStatusFooterTipsEnabled(bool value)
{
    assign(footerTips, value, &AppSettings::statusFooterTipsEnabledChanged,
        SettingsKeys::statusFooterTipsEnabled);
}

void AppSettings::setWindowReopenPlayState(WindowReopenPlayState value)
{
    assign(reopenPlayState, value, &AppSettings::windowReopenPlayStateChanged,
        SettingsKeys::windowReopenPlayState);
}

void AppSettings::setPromptIfSimulatorDisconnects(bool value)
{
    assign(promptOnDisconnect, value, &AppSettings::promptIfSimulatorDisconnectsChanged,
        SettingsKeys::promptIfSimulatorDisconnects);
}

void AppSettings::setSuppressAllLogsOnDeviceConfirm(bool value)
{
    assign(suppressAllLogsConfirm, value, &AppSettings::suppressAllLogsOnDeviceConfirmChanged,
        SettingsKeys::suppressAllLogsOnDeviceConfirm);
}

void AppSettings::setDefaultLaneHistoryLimit(qint64 value)
{
    // The field keeps the raw number as well, so the getter returns it unnormalised until the
    // settings are next constructed from the store.
    assign(historyLimit, value, &AppSettings::defaultLaneHistoryLimitChanged,
        SettingsKeys::defaultLaneHistoryLimit);
}

void AppSettings::setCreateNewWindowsWithoutLanes(bool value)
{
    assign(newWindowsWithoutLanes, value, &AppSettings::createNewWindowsWithoutLanesChanged,
        SettingsKeys::createNewWindowsWithoutLanes);
}
