#pragma once

#include "storage/WindowState.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class AppCoordinator;

// The decisions of the top bar's row, apart from its widgets: texts, enable states, the Source
// menu and what a source choice does.
namespace TopBarRowControls {

// "Live", "File", "Simulator" or, once the device went away, "Simulator (disconnected)".
QString sourceLabel(SessionLogSource source, bool simulatorDisconnected);

// A live or simulator window whose base filter narrows nothing and whose unfiltered stream is
// not confirmed streams nothing until the user sets a base filter.
bool needsBaseFilterSetup(const WindowState &document);
bool canStream(const WindowState &document);

inline const QString baseFilterSetupHelp = QStringLiteral("Set base filter to start streaming");
inline const QString baseFilterEditHelp = QStringLiteral("Edit base filter");
inline constexpr double baseFilterSetupOpacity = 0.85;

// Which session actions the row shows and which of them act.
struct ActionStates {
    // Pause all and Play all (live and simulator windows), else Follow (archive windows).
    bool showsPauseAndPlay = true;
    bool pauseAndPlayEnabled = false;
    bool followEnabled = false;
    bool clearAllEnabled = false;
    bool operator==(const ActionStates &) const = default;
};
ActionStates actionStates(const WindowState &document, bool hasAnyEvents);

// One entry of the Source menu.
struct SourceMenuItem {
    QString title;
    SessionLogSource source = SessionLogSource::host;
    bool isOn = false;
    bool operator==(const SourceMenuItem &) const = default;
};
// "Live", "File", "Simulator", the current source checked.
QList<SourceMenuItem> sourceMenuItems(SessionLogSource current);
// The item a menu entry's index names; none when the index is outside the items (they changed
// while the menu was open).
std::optional<SourceMenuItem> pickedItem(const QList<SourceMenuItem> &items, qsizetype index);

// What a source choice asks of the application for one window.
struct SourceSwitchCalls {
    std::function<void()> applyBlankSource;
    std::function<void()> applyHostLive;
    std::function<void(const QString &archivePath, bool keepLayout)> applyLogArchive;
    // Opens the simulator picker and refreshes its list of devices.
    std::function<void()> openSimulatorPicker;
};
SourceSwitchCalls coordinatorCalls(AppCoordinator &coordinator, const QUuid &windowID);

// The archive open panel: the chosen archive's path, or none after Cancel.
using ArchiveChooser = std::function<std::optional<QString>()>;

struct SourceSwitchContext {
    SessionLogSource current = SessionLogSource::host;
    // A new window without a source yet (it counts as live until it has one).
    bool awaitingSetup = false;
};

// A choice from the Source menu. A window awaiting setup is live only in name, so "Live" there
// gives it the blank live source rather than nothing; "Live" in a live window and "File" in an
// archive window do nothing; "Simulator" always opens the simulator picker.
void switchSource(SessionLogSource choice, const SourceSwitchContext &context,
    const SourceSwitchCalls &calls, const ArchiveChooser &chooseArchive);

} // namespace TopBarRowControls
