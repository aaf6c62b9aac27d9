#include "app/AppCoordinator.h"
#include "app/LogWindowControllers.h"
#include "app/QuillmereAppDelegate.h"
#include "app/SettingsWindowHost.h"
#include "app/ShellMenus.h"
#include "app/SingleInstanceGuard.h"
#include "app/TerminationSignals.h"
#include "app/UpdateCoordinator.h"
#include "app/WindowTabbingPolicy.h"
#include "session/Scheduler.h"
#include "session/SessionServices.h"
#include "sources/LogShowArchiveReader.h"
#include "sources/SimctlSimulatorLister.h"
#include "sources/ToolPaths.h"
#include "storage/AppSettings.h"
#include "storage/WindowStateStore.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

class SystemClipboard final : public Clipboard {
public:
    void clear() override { QGuiApplication::clipboard()->clear(); }
    void setText(const QString &text) override { QGuiApplication::clipboard()->setText(text); }
};

std::optional<QUuid> windowIDOf(const QWidget *window)
{
    if (!window)
        return std::nullopt;
    const QUuid id = QUuid::fromString(window->window()->objectName());
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

WindowDiscardDecision askToSave(const QString &name)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quillmere"),
                    AppCoordinator::saveAlertMessage(name));
    box.setInformativeText(AppCoordinator::saveAlertInformativeText);
    QPushButton *save = box.addButton(QStringLiteral("Save…"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton *discard = box.addButton(QStringLiteral("Don\u2019t Save"), QMessageBox::DestructiveRole);
    box.setDefaultButton(save);
    box.exec();
    if (box.clickedButton() == save)
        return WindowDiscardDecision::save;
    if (box.clickedButton() == discard)
        return WindowDiscardDecision::discard;
    return WindowDiscardDecision::cancel;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ApplicationSetup::configure(app);

    // Caught from the start: a signal that arrives while launching still ends the application
    // through its quit path once the event loop runs.
    const auto signalForwarder = TerminationSignals::install(&app);
    if (!signalForwarder)
        std::fprintf(stderr, "quillmere: %s\n", qPrintable(signalForwarder.error().message));

    WindowStateStore &store = WindowStateStore::shared();
    // One running instance per store: a second launch hands over and ends here.
    SingleInstanceGuard guard(SingleInstanceGuard::lockFilePathForStore(store.folderPath()));
    const auto claim = guard.claim();
    if (!claim) {
        std::fprintf(stderr, "quillmere: %s\n", qPrintable(claim.error().message));
        return 1;
    }
    if (*claim == SingleInstanceGuard::Outcome::handedOver)
        return 0;

    TimerScheduler scheduler;
    SimctlSimulatorLister simulators(scheduler);
    AppSettings &settings = AppSettings::shared();
    AppSessionSettings sessionSettings(settings);
    ProcessEnvironment environment;
    SystemClipboard clipboard;
    WindowViewModel::Services sessionServices;
    sessionServices.store = &store;
    sessionServices.scheduler = &scheduler;
    sessionServices.settings = &sessionSettings;
    sessionServices.environment = &environment;
    sessionServices.clipboard = &clipboard;
    sessionServices.simulatorRunnerPath = [] { return ToolPaths::simulatorRunner(); };
    sessionServices.archiveReader = std::make_shared<LogShowArchiveReader>(scheduler);

    ShellMenus *menus = nullptr;
    QuillmereAppDelegate *delegateRef = nullptr;

    AppCoordinator::Handlers handlers;
    handlers.runSaveWindowAlert = askToSave;
    handlers.chooseLogArchive = []() -> std::optional<QString> {
        const QString path = QFileDialog::getExistingDirectory(
            nullptr, QStringLiteral("Open Log Archive"), QString(),
            QFileDialog::ShowDirsOnly);
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    handlers.replyToApplicationShouldTerminate = [&](bool shouldTerminate) {
        if (delegateRef)
            delegateRef->quitController().replyToApplicationShouldTerminate(shouldTerminate);
    };

    AppCoordinator coordinator(
        store, simulators, AppCoordinator::defaultLogStreamerFactory(scheduler), sessionServices,
        qtLogWindowControllers([&](QMainWindow &window) {
            if (menus) {
                menus->populate(window.menuBar());
                menus->addShortcutsTo(&window);
            }
        }),
        settings, handlers);

    const auto frontmost = [&] {
        const std::optional<QUuid> active = windowIDOf(QApplication::activeWindow());
        return coordinator.frontmostWindowID(active, active);
    };

    SettingsWindowHost settingsWindow([] {
        return new QLabel(QStringLiteral("Settings come with a later version."));
    });

    WindowFileCommandHandlers file;
    file.newWindow = [&] { coordinator.newWindow(); };
    file.saveWindow = [&] { coordinator.beginSaveWindow(frontmost()); };
    file.openSavedWindow = [&](const QUuid &id) { coordinator.openSavedWindow(id); };
    file.manageSavedWindows = [&] { coordinator.setShowManageSavedLayouts(true); };
    file.duplicateWindow = [&] {
        if (const auto id = frontmost())
            coordinator.duplicateWindow(*id);
    };
    file.openLogSource = [&] { coordinator.openLogSource(frontmost()); };
    file.recentSavedWindows = [&](int limit) {
        std::vector<SavedWindowMenuEntry> entries;
        for (const WindowState &document : store.recentSavedLayouts(limit))
            entries.push_back({document.id, document.name});
        return entries;
    };
    ApplicationCommandHandlers application;
    application.about = [] {
        QMessageBox::about(nullptr, QStringLiteral("About Quillmere"),
                           QStringLiteral("Quillmere %1").arg(QApplication::applicationVersion()));
    };
    application.settings = [&] { settingsWindow.show(); };
    application.quit = [&] { delegateRef->quitController().requestTerminate(); };
    ShellMenus shellMenus(file, application,
                          UpdateCommands::makeCheckForUpdatesAction(UpdateCoordinator::shared(), &app));
    menus = &shellMenus;

    QuillmereAppDelegate::Hooks hooks;
    hooks.startUpdater = [] { UpdateCoordinator::shared().startUpdater(); };
    hooks.openLaunchWindows = [&] { coordinator.openLaunchWindows(); };
    hooks.registerBundledFonts = [] {};
    hooks.newWindow = [&] { coordinator.newWindow(); };
    hooks.terminateReply = [&] { return coordinator.terminateReply(); };
    hooks.prepareForTermination = [&] { coordinator.open().prepareForTermination(); };
    hooks.noteKeyWindow = [&](QWidget *window) {
        coordinator.noteKeyWindow(coordinator.registeredWindowID(windowIDOf(window)));
    };
    QuillmereAppDelegate delegate(LaunchEnvironment::fromProcess(), hooks,
                                  WindowTabbingPolicy::shared());
    delegateRef = &delegate;
    delegate.followSingleInstance(guard);
    if (signalForwarder)
        delegate.followTerminationSignals(**signalForwarder);
    delegate.followLastWindowClosed();

    QTimer::singleShot(0, &delegate, [&] { delegate.finishLaunching(); });
    return app.exec();
}
