/*
 * Builds the whole application and wires its parts together. The constructor picks the store,
 * settings, scheduler and updater, taking what `Setup` supplies and otherwise the shared or newly
 * made ones, then makes the coordinator, the menus and the delegate in that order. Menu commands
 * and delegate hooks are lambdas that call the coordinator, so this is where a user's action finds
 * its way to the shell. Nothing is launched during construction: launchWhenEventLoopRuns() has to
 * be called, and the windows open once the event loop turns.
 */
#include "app/QuillmereApplication.h"

#include "app/ApplicationUpdates.h"
#include "app/LogWindowController.h"
#include "app/LogWindowControllers.h"
#include "app/QuillmereAppDelegate.h"
#include "app/SettingsWindowHost.h"
#include "app/ShellMenus.h"
#include "app/WindowTabbingPolicy.h"
#include "base/Scheduler.h"
#include "model/LogCellTypography.h"
#include "session/SessionServices.h"
#include "shell/AppCoordinator.h"
#include "shell/UpdateCoordinator.h"
#include "sources/LogShowArchiveReader.h"
#include "sources/SimctlSimulatorLister.h"
#include "sources/ToolPaths.h"
#include "storage/AppSettings.h"
#include "storage/UserDefaults.h"
#include "storage/WindowStateStore.h"
#include "views/window/BaseFilterEditSheet.h"
#include "views/window/LogArchiveChooser.h"
#include "views/window/SettingsView.h"

#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Puts the session's Clipboard interface on Qt's system clipboard; it keeps no text itself.
class SystemClipboard final : public Clipboard {
public:
    void clear() override { QGuiApplication::clipboard()->clear(); }
    void setText(const QString &text) override { QGuiApplication::clipboard()->setText(text); }
};

// Blocks until the user answers. The window name comes from the user, so the text is shown as
// plain text.
WindowDiscardDecision askToSave(const QString &name)
{
    QMessageBox box(
        QMessageBox::Warning, QStringLiteral("Quillmere"), AppCoordinator::saveAlertMessage(name));
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(AppCoordinator::saveAlertInformativeText);
    QPushButton *save = box.addButton(QStringLiteral("Save…"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton *discard
        = box.addButton(QStringLiteral("Don\u2019t Save"), QMessageBox::DestructiveRole);
    box.setDefaultButton(save);
    box.exec();
    if (box.clickedButton() == save)
        return WindowDiscardDecision::save;
    if (box.clickedButton() == discard)
        return WindowDiscardDecision::discard;
    // Reached by the Cancel button and also by Escape or closing the box, so leaving without a
    // clear answer never discards a window.
    return WindowDiscardDecision::cancel;
}

void showAbout()
{
    QMessageBox::about(QApplication::activeWindow(), QStringLiteral("About Quillmere"),
        QStringLiteral("Quillmere %1").arg(QApplication::applicationVersion()));
}

// Reduces saved windows to the ID and name the menu needs, in the order given.
std::vector<SavedWindowMenuEntry> entriesOf(const QList<WindowState> &documents)
{
    std::vector<SavedWindowMenuEntry> entries;
    entries.reserve(std::size_t(documents.size()));
    for (const WindowState &document : documents)
        entries.push_back({document.id, document.name});
    return entries;
}

// Dialogs supplied by the caller, such as a test's, stay; the real modal ones fill the gaps.
void fillDefaults(QuillmereApplication::Dialogs &dialogs)
{
    if (!dialogs.saveAlert)
        dialogs.saveAlert = askToSave;
    if (!dialogs.chooseLogArchive)
        dialogs.chooseLogArchive
            = [] { return LogArchiveChooser::ask(QApplication::activeWindow()); };
    if (!dialogs.about)
        dialogs.about = showAbout;
}

} // namespace

// Declared in the order they are needed; they go in reverse, so the delegate (and with it every
// hook into the others) is gone before the windows close, and the key-window observer before
// the coordinator it reports to.
struct QuillmereApplication::Parts {
    QuillmereApplication::Dialogs dialogs;
    // The `own` pointers are set only when the application makes the object itself. The plain
    // pointer beside each is the one to use, whether it leads to an owned, a shared or a supplied
    // object.
    std::unique_ptr<WindowStateStore> ownStore;
    WindowStateStoreProtocol *store = nullptr;
    std::unique_ptr<UserDefaults> ownDefaults;
    std::unique_ptr<AppSettings> ownSettings;
    AppSettings *settings = nullptr;
    std::unique_ptr<TimerScheduler> ownScheduler;
    Scheduler *scheduler = nullptr;
    std::unique_ptr<SimctlSimulatorLister> simulators;
    std::unique_ptr<AppSessionSettings> sessionSettings;
    // Sessions receive the addresses of these two, so they are declared ahead of the coordinator
    // and outlive it.
    ProcessEnvironment environment;
    SystemClipboard clipboard;
    // Not owned: it comes from `Setup` or is the application-wide updater.
    UpdateCoordinator *updates = nullptr;
    // Made when "Settings…" is first chosen, after the settings and the coordinator exist.
    SettingsWindowHost settingsWindow{[this] {
        return new SettingsView(*settings, *coordinator, [this] {
            if (updates)
                updates->checkForUpdates();
        });
    }};
    // Declared before the coordinator although made after it, so the menus are still there while
    // the coordinator is destroyed.
    std::unique_ptr<ShellMenus> menus;
    std::unique_ptr<AppCoordinator> coordinator;
    WindowTabbingPolicy tabbing;
    std::unique_ptr<QuillmereAppDelegate> delegate;
};

QuillmereApplication::QuillmereApplication(Setup setup, QObject *parent)
    : QObject(parent)
    , parts(std::make_unique<Parts>())
{
    Parts &p = *parts;
    p.dialogs = std::move(setup.dialogs);
    fillDefaults(p.dialogs);

    // A supplied store comes first, then the shared one when no folder is named, and last a store
    // of our own in the named folder. A supplied store therefore makes the folder irrelevant.
    if (setup.store) {
        p.store = setup.store;
    } else if (setup.storeFolder.isEmpty()) {
        p.store = &WindowStateStore::shared();
    } else {
        p.ownStore = std::make_unique<WindowStateStore>(setup.storeFolder);
        p.store = p.ownStore.get();
    }
    // Settings follow the same pattern: the shared ones unless a defaults file is named. The
    // defaults object must exist first, because the settings work on it.
    if (setup.defaultsFile.isEmpty()) {
        p.settings = &AppSettings::shared();
    } else {
        p.ownDefaults = std::make_unique<UserDefaults>(setup.defaultsFile);
        p.ownSettings = std::make_unique<AppSettings>(*p.ownDefaults);
        p.settings = p.ownSettings.get();
    }
    if (setup.scheduler) {
        p.scheduler = setup.scheduler;
    } else {
        p.ownScheduler = std::make_unique<TimerScheduler>();
        p.scheduler = p.ownScheduler.get();
    }
    // The lister and the archive reader below both work on the scheduler, so it has to be chosen
    // by now.
    p.simulators = std::make_unique<SimctlSimulatorLister>(*p.scheduler);
    p.sessionSettings = std::make_unique<AppSessionSettings>(*p.settings);
    p.updates = setup.updates ? setup.updates : &applicationUpdateCoordinator();
    UpdateCoordinator::setApplication(p.updates);

    // Most of these are plain pointers into `Parts`; they stay valid because `Parts` destroys the
    // coordinator, which is given them, first.
    WindowViewModel::Services sessionServices;
    sessionServices.store = p.store;
    sessionServices.scheduler = p.scheduler;
    sessionServices.settings = p.sessionSettings.get();
    sessionServices.environment = &p.environment;
    sessionServices.clipboard = &p.clipboard;
    // The path is looked up when a session asks for it, not fixed here.
    sessionServices.simulatorRunnerPath = [] { return ToolPaths::simulatorRunner(); };
    sessionServices.archiveReader = std::make_shared<LogShowArchiveReader>(*p.scheduler);

    AppCoordinator::Handlers handlers;
    handlers.runSaveWindowAlert = p.dialogs.saveAlert;
    handlers.chooseLogArchive = p.dialogs.chooseLogArchive;
    handlers.replyToApplicationShouldTerminate = [this](bool shouldTerminate) {
        // The coordinator is made before the delegate and outlives it, so a reply can find none;
        // it is then dropped.
        if (parts->delegate)
            parts->delegate->quitController().replyToApplicationShouldTerminate(shouldTerminate);
    };

    OpenWindows::StreamerFactory streamers = setup.logStreamers
        ? std::move(setup.logStreamers)
        : AppCoordinator::defaultLogStreamerFactory(*p.scheduler);
    p.coordinator = std::make_unique<AppCoordinator>(*p.store, *p.simulators, std::move(streamers),
        sessionServices, qtLogWindowControllers([this](QMainWindow &window) {
            // Runs for each new window. The menus are made further down, so a window created
            // before them would get none; the launch windows come later, from finishLaunching().
            if (parts->menus) {
                parts->menus->populate(window.menuBar());
                parts->menus->addShortcutsTo(&window);
            }
        }),
        *p.settings, handlers);
    AppCoordinator &coordinator = *p.coordinator;

    WindowFileCommandHandlers file;
    file.newWindow = [&coordinator] { coordinator.newWindow(); };
    // The frontmost window is determined when the command is chosen. The ID may be missing here,
    // and the coordinator receives it as it is.
    file.saveWindow = [this, &coordinator] { coordinator.beginSaveWindow(frontmostWindowID()); };
    file.openSavedWindow = [&coordinator](const QUuid &id) { coordinator.openSavedWindow(id); };
    file.manageSavedWindows = [&coordinator] { coordinator.setShowManageSavedLayouts(true); };
    file.duplicateWindow = [this, &coordinator] {
        // Duplicating needs an existing window, so the command does nothing without a frontmost
        // one.
        if (const auto id = frontmostWindowID())
            coordinator.duplicateWindow(*id);
    };
    file.openLogSource = [this, &coordinator] { coordinator.openLogSource(frontmostWindowID()); };
    // Reads the store at each call, so the menu lists the saved windows as they are then, at most
    // `limit` of them.
    file.recentSavedWindows
        = [store = p.store](int limit) { return entriesOf(store->recentSavedLayouts(limit)); };
    ApplicationCommandHandlers application;
    application.about = p.dialogs.about;
    application.settings = [this] { parts->settingsWindow.show(); };
    application.quit = [this] {
        // Base filter sheets go first, their valid edits applied, so that nothing is applied
        // to a window after it was saved for quit.
        BaseFilterEditSheet::dismissAllForQuit();
        // The delegate is made last in this constructor, so it is looked up when the command runs.
        parts->delegate->quitController().requestTerminate();
    };
    p.menus = std::make_unique<ShellMenus>(
        file, application, UpdateCommands::makeCheckForUpdatesAction(*p.updates, nullptr));

    // Qt removes this connection when either side is destroyed, so their order of destruction does
    // not matter here.
    connect(&coordinator, &AppCoordinator::savedLayoutsListRevisionChanged, p.menus.get(),
        &ShellMenus::savedWindowsChanged);

    QuillmereAppDelegate::Hooks hooks;
    // The launch hooks are run by finishLaunching(), the updater first, then the windows, then the
    // fonts.
    hooks.startUpdater = [updates = p.updates] { updates->startUpdater(); };
    hooks.openLaunchWindows = [&coordinator] { coordinator.openLaunchWindows(); };
    hooks.registerBundledFonts = [&coordinator] {
        LogCellTypography::registerBundledFonts();
        // The launch windows exist already; their fonts are asked for again.
        coordinator.raiseLogCellTypographyRevision();
    };
    hooks.newWindow = [&coordinator] { coordinator.newWindow(); };
    hooks.terminateReply = [&coordinator] { return coordinator.terminateReply(); };
    hooks.prepareForTermination = [&coordinator] { coordinator.open().prepareForTermination(); };
    hooks.noteKeyWindow = [&coordinator](QWidget *window) {
        // A dialog or another window whose name is no UUID yields no ID, and the coordinator is
        // told so rather than given a wrong window.
        coordinator.noteKeyWindow(coordinator.registeredWindowID(LogWindow::windowIDOf(window)));
    };
    hooks.raiseFrontmostWindow = [&coordinator] {
        // Nothing is raised when the coordinator remembers no frontmost window.
        if (const auto id = coordinator.lastFrontmostWindowID())
            coordinator.open().showWindow(*id);
    };
    // May be empty; the delegate then puts QCoreApplication::exit() in its place.
    hooks.exit = std::move(setup.exit);
    p.delegate = std::make_unique<QuillmereAppDelegate>(setup.launch, hooks, p.tabbing);
    p.delegate->followLastWindowClosed();
}

QuillmereApplication::~QuillmereApplication()
{
    // Nothing reaches the coordinator from here on, not even the key window changing as the
    // windows close.
    parts->tabbing.setKeyWindowHandler({});
    // Released by hand ahead of the other parts: its signal connections go with it, and the
    // windows closing afterwards can no longer start a quit.
    parts->delegate.reset();
}

void QuillmereApplication::launchWhenEventLoopRuns()
{
    // A zero timer fires once the event loop runs. With the delegate as its context, the call is
    // cancelled if the delegate is destroyed before that.
    QTimer::singleShot(0, parts->delegate.get(),
        [delegate = parts->delegate.get()] { delegate->finishLaunching(); });
}

void QuillmereApplication::followSingleInstance(SingleInstanceGuard &guard)
{
    parts->delegate->followSingleInstance(guard);
}

void QuillmereApplication::followTerminationSignals(TerminationSignals &forwarder)
{
    parts->delegate->followTerminationSignals(forwarder);
}

// The active window may be a dialog without an ID; what counts as frontmost then is the
// coordinator's decision.
std::optional<QUuid> QuillmereApplication::frontmostWindowID() const
{
    // Linux has no separate main window: the active window is both.
    const std::optional<QUuid> active = LogWindow::windowIDOf(QApplication::activeWindow());
    return parts->coordinator->frontmostWindowID(active, active);
}

// This and the accessors below return references to parts set up in the constructor; do not keep
// them beyond this object's life.
AppCoordinator &QuillmereApplication::coordinator() const
{
    return *parts->coordinator;
}

QuillmereAppDelegate &QuillmereApplication::delegate() const
{
    return *parts->delegate;
}

ShellMenus &QuillmereApplication::menus() const
{
    return *parts->menus;
}

// Whichever store the constructor chose, which may be the shared one or the caller's.
WindowStateStoreProtocol &QuillmereApplication::store() const
{
    return *parts->store;
}

AppSettings &QuillmereApplication::settings() const
{
    return *parts->settings;
}
