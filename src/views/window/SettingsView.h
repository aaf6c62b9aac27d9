#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class AppCoordinator;
class AppSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QSlider;
class QStackedWidget;

// The sidebar's sections, in their order.
enum class SettingsSection { appearance, behaviour, about };

namespace SettingsSections {

inline constexpr std::array all{
    SettingsSection::appearance, SettingsSection::behaviour, SettingsSection::about};

// "appearance", "behaviour", "about".
QString rawValue(SettingsSection section);
// Only the three raw values, letter case included.
std::optional<SettingsSection> fromRawValue(QStringView text);
// "Appearance", "Behaviour", "About".
QString title(SettingsSection section);
// The icon name of the section's sidebar entry.
const char *symbol(SettingsSection section);

} // namespace SettingsSections

// The decisions of the "Default lane history" control: a slider over the positions of the
// offered history limits, not over entry counts.
namespace HistoryLimitControl {

// The slider's last position (its first is 0).
int lastPosition();
// The slider's position for a stored limit: the nearest offered limit's.
int position(qint64 storedLimit);
// What a slider value stores: rounded half away from zero, clamped to the positions.
qint64 limitAt(double position);
// The label beside the slider: the offered limit at the slider's position, so that a stored
// value no offered limit equals (one that another program wrote) shows what the slider shows;
// in plain digits for the first option, with the locale's grouping otherwise; then " logs".
QString label(qint64 storedLimit, const QLocale &locale = QLocale());

} // namespace HistoryLimitControl

// What the About pane shows of the build.
struct SettingsAboutInfo {
    std::optional<QString> shortVersion;
    std::optional<QString> buildNumber;
    // The product's web site; the pane shows the product's name without a link when it is
    // missing, never stopping the program.
    std::optional<QString> websiteOrigin;
    QString makerAddress;

    // The values the build was configured with, each trimmed; a blank one is missing.
    static SettingsAboutInfo fromBuild();

    // "Version 1.2 (34)", "?" in the place of a missing value.
    QString versionText() const;
    // The origin followed by "/"; none without an origin or when that is no web address.
    std::optional<QUrl> productLink() const;
    std::optional<QUrl> makerLink() const;
};

// The settings window's content: the sections' sidebar on the left, the chosen section's title
// and pane on the right. Every control writes straight into the settings (there is no Apply)
// and follows their changes; showing the view writes nothing. A change of the log text size
// raises the coordinator's typography revision once, so every log row renders again.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{720, 460};
    static constexpr int sidebarWidth = 210;

    SettingsView(AppSettings &settings, AppCoordinator &coordinator,
        std::function<void()> checkForUpdates,
        SettingsAboutInfo about = SettingsAboutInfo::fromBuild(), QWidget *parent = nullptr);

    SettingsSection section() const { return shownSection; }
    void setSection(SettingsSection section);

    // The history slider's handler, as a user's move reaches it.
    void setHistoryIndex(double position);

private:
    QWidget *buildSidebar();
    QWidget *buildDetail();
    QWidget *buildAppearancePane();
    QWidget *buildBehaviourPane();
    QWidget *buildAboutPane();

    void syncFromSettings();
    void logTextSizeChanged();

    AppSettings &settings;
    AppCoordinator &coordinator;
    std::function<void()> checkForUpdates;
    SettingsAboutInfo about;
    SettingsSection shownSection = SettingsSection::appearance;

    QListWidget *sidebar = nullptr;
    QLabel *sectionTitle = nullptr;
    QStackedWidget *panes = nullptr;
    QComboBox *textSize = nullptr;
    QCheckBox *showFilepath = nullptr;
    QCheckBox *footerTips = nullptr;
    QComboBox *reopenState = nullptr;
    QCheckBox *withoutLanes = nullptr;
    QSlider *historySlider = nullptr;
    QLabel *historyLabel = nullptr;
    QCheckBox *simulatorPrompt = nullptr;
};
