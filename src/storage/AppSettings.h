#pragma once

#include "model/LogCellTypography.h"
#include "storage/SettingsTypes.h"

#include <QObject>

class UserDefaults;

// The user's application preferences, backed by the defaults store.
//
// Values are read once, at construction, after the legacy keys have been migrated; later
// changes that something else makes to the defaults are not seen here. Every assignment writes
// its key, also when the value did not change (so an implied default becomes stored), and emits
// the setting's change signal only when the value really changed. Main thread only.
class AppSettings : public QObject {
    Q_OBJECT
public:
    explicit AppSettings(UserDefaults &defaults, QObject *parent = nullptr);

    // The one settings object of the process, made on first use over the standard defaults.
    static AppSettings &shared();

    // Copies each of the five values stored under the older "quillmerre." prefix to its current
    // key when the current key holds nothing. Legacy keys stay.
    static void migrateLegacyKeys(UserDefaults &defaults);

    // Values read from `defaults` anew at each call, for readers that must see a change made
    // after the shared settings were read. The default lane history limit as an offered limit
    // (1000 when absent or not an integer); the row typography's preset (the system font when
    // absent or unknown); the row text-size factor.
    static qint64 storedDefaultLaneHistoryLimit(UserDefaults &defaults);
    static LogCellTypographyPreset storedLogCellTypographyPreset(UserDefaults &defaults);
    static double storedLogTextSizeScale(UserDefaults &defaults);
    // The default lane history limit as the process-wide defaults hold it now, for the lanes that
    // new windows and new lanes start with.
    static qint64 currentDefaultLaneHistoryLimit();

    AppAppearanceMode appearanceMode() const { return appearance; }
    LogTextSize logTextSize() const { return textSize; }
    bool showLogFilepath() const { return showFilepath; }
    bool statusFooterTipsEnabled() const { return footerTips; }
    WindowReopenPlayState windowReopenPlayState() const { return reopenPlayState; }
    bool promptIfSimulatorDisconnects() const { return promptOnDisconnect; }
    bool suppressAllLogsOnDeviceConfirm() const { return suppressAllLogsConfirm; }
    qint64 defaultLaneHistoryLimit() const { return historyLimit; }
    bool createNewWindowsWithoutLanes() const { return newWindowsWithoutLanes; }

    void setAppearanceMode(AppAppearanceMode value);
    void setLogTextSize(LogTextSize value);
    void setShowLogFilepath(bool value);
    void setStatusFooterTipsEnabled(bool value);
    void setWindowReopenPlayState(WindowReopenPlayState value);
    void setPromptIfSimulatorDisconnects(bool value);
    void setSuppressAllLogsOnDeviceConfirm(bool value);
    // Stored exactly as given; it is normalised to an offered limit only when read back.
    void setDefaultLaneHistoryLimit(qint64 value);
    void setCreateNewWindowsWithoutLanes(bool value);

signals:
    void appearanceModeChanged();
    void logTextSizeChanged();
    void showLogFilepathChanged();
    void statusFooterTipsEnabledChanged();
    void windowReopenPlayStateChanged();
    void promptIfSimulatorDisconnectsChanged();
    void suppressAllLogsOnDeviceConfirmChanged();
    void defaultLaneHistoryLimitChanged();
    void createNewWindowsWithoutLanesChanged();

private:
    template <typename T>
    void assign(T &slot, T value, void (AppSettings::*changed)(), const QString &key);

    UserDefaults &defaults;
    AppAppearanceMode appearance = AppAppearanceMode::dark;
    LogTextSize textSize = LogTextSize::medium;
    bool showFilepath = true;
    bool footerTips = true;
    WindowReopenPlayState reopenPlayState = WindowReopenPlayState::preserve;
    bool promptOnDisconnect = true;
    bool suppressAllLogsConfirm = false;
    qint64 historyLimit = 1000;
    bool newWindowsWithoutLanes = false;
};

// The settings' keys in the defaults store.
namespace SettingsKeys {
inline const QString appearanceMode = QStringLiteral("quillmere.appearanceMode");
inline const QString logTextSize = QStringLiteral("quillmere.logTextSize");
inline const QString showLogFilepath = QStringLiteral("quillmere.showLogFilepath");
inline const QString statusFooterTipsEnabled = QStringLiteral("quillmere.statusFooterTipsEnabled");
inline const QString windowReopenPlayState = QStringLiteral("quillmere.windowReopenPlayState");
inline const QString promptIfSimulatorDisconnects
    = QStringLiteral("quillmere.promptIfSimulatorDisconnects");
inline const QString suppressAllLogsOnDeviceConfirm
    = QStringLiteral("quillmere.suppressAllLogsOnDeviceConfirm");
inline const QString defaultLaneHistoryLimit = QStringLiteral("quillmere.defaultLaneHistoryLimit");
inline const QString createNewWindowsWithoutLanes
    = QStringLiteral("quillmere.createNewWindowsWithoutLanes");
inline const QString logCellTypographyPreset = QStringLiteral("logCellTypographyPreset");
} // namespace SettingsKeys
