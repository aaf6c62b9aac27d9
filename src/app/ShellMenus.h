#pragma once

#include "shell/ShellMenuTexts.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// What the window commands do; each is a call into the application coordinator.
struct WindowFileCommandHandlers {
    std::function<void()> newWindow;
    // Brings the application forward, then starts saving the frontmost window.
    std::function<void()> saveWindow;
    std::function<void(const QUuid &)> openSavedWindow;
    // Shows the Manage Saved Windows sheet on the frontmost window.
    std::function<void()> manageSavedWindows;
    // Duplicates the frontmost log window, if there is one.
    std::function<void()> duplicateWindow;
    std::function<void()> openLogSource;
    // At most `limit` saved windows, most recently opened first (read from the store).
    std::function<std::vector<SavedWindowMenuEntry>(int limit)> recentSavedWindows;
};

struct ApplicationCommandHandlers {
    std::function<void()> about;
    std::function<void()> settings;
    std::function<void()> quit;
};

// The menus every log window carries, since Linux has no application menu bar of its own: the
// application menu and the File menu. The actions are shared by all windows; each window gets
// its own menus holding them. The saved windows of the "Open Saved Window" submenus are read
// once per change of their list, on the next turn of the event loop, so that many changes in a
// row (a launch reopening saved windows) cost one reading, not one per change and per window;
// and once whenever one of them is about to show.
class ShellMenus final : public QObject {
    Q_OBJECT
public:
    static constexpr int savedWindowLimit = 10;

    // `checkForUpdates` is the update command's action; the menus take it as it is.
    ShellMenus(WindowFileCommandHandlers file, ApplicationCommandHandlers application,
        QAction *checkForUpdates, QObject *parent = nullptr);
    ~ShellMenus() override;

    // Adds the application menu and the File menu to `menuBar`.
    void populate(QMenuBar *menuBar);
    // Makes the shortcuts work in a window that shows no menus (the settings window).
    void addShortcutsTo(QWidget *window);

    // The saved windows were added, removed, renamed or reopened: every submenu shows the new
    // list from the next turn of the event loop on, or when it is about to show, if sooner.
    void savedWindowsChanged();

    // A user-chosen name as a menu item text shows it: "&" is not a mnemonic and a tab does not
    // start a shortcut text.
    static QString menuItemText(const QString &name);

    QAction *newWindowAction() const { return newWindow; }
    QAction *saveWindowAction() const { return saveWindow; }
    QAction *manageSavedWindowsAction() const { return manageSavedWindows; }
    QAction *duplicateWindowAction() const { return duplicateWindow; }
    QAction *openLogSourceAction() const { return openLogSource; }
    QAction *aboutAction() const { return about; }
    QAction *settingsAction() const { return settings; }
    QAction *quitAction() const { return quit; }
    QAction *checkForUpdatesAction() const { return checkForUpdates; }

private:
    QAction *makeAction(const QString &title, std::function<void()> handler);
    void refreshSavedWindows();
    void fillSavedWindows(QMenu *menu);

    WindowFileCommandHandlers file;
    QAction *newWindow;
    QAction *saveWindow;
    QAction *manageSavedWindows;
    QAction *allSavedWindows;
    QAction *duplicateWindow;
    QAction *openLogSource;
    QAction *about;
    QAction *settings;
    QAction *quit;
    QAction *checkForUpdates;
    std::vector<QPointer<QMenu>> savedWindowMenus;
    // The list the submenus show; none until it is first needed.
    std::optional<std::vector<SavedWindowMenuEntry>> savedEntries;
    bool refreshPending = false;
};
