#pragma once

#include "filter/LanePresets.h"
#include "shell/AppCoordinator.h"
#include "storage/AppSettings.h"
#include "storage/UserDefaults.h"
#include "support/FakeLogStreamer.h"
#include "support/FakeSimulatorLister.h"
#include "support/InMemoryWindowStateStore.h"
#include "support/ManualScheduler.h"
#include "support/SessionFakes.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <deque>
#include <map>
#include <memory>

// A window controller without a window: it records what it was asked, and acts as the real one
// does towards the coordinator and the registry (the view's first appearance, the close
// confirmation, the closed notification).
class FakeWindowController final : public LogWindowControlling {
public:
    struct Log {
        int created = 0;
        int shows = 0;
        int closedWithoutConfirmation = 0;
        QList<QUuid> rebinds;
    };

    FakeWindowController(
        const QUuid &id, OpenWindows &registry, AppCoordinator &coordinator, Log &log)
        : id(id)
        , registry(registry)
        , coordinator(coordinator)
        , log(log)
    {
        ++log.created;
    }

    QUuid windowID() const override { return id; }
    void rebind(const QUuid &newID) override
    {
        id = newID;
        log.rebinds.append(newID);
    }
    void showWindow() override
    {
        ++log.shows;
        if (!appeared) {
            appeared = true;
            coordinator.windowViewDidAppear(id);
        }
    }
    bool hasWindow() const override { return !closed; }
    void performClose() override
    {
        if (closed || !coordinator.shouldCloseWindow(id))
            return;
        closed = true;
        registry.windowDidClose(id);
    }
    void closeWithoutConfirmation() override
    {
        closed = true;
        ++log.closedWithoutConfirmation;
    }

private:
    QUuid id;
    OpenWindows &registry;
    AppCoordinator &coordinator;
    Log &log;
    bool appeared = false;
    bool closed = false;
};

// What a coordinator under test is built over: in-memory documents, settings in a temporary
// defaults file, a manual clock and fakes for everything a session reaches outside itself.
struct CoordinatorFakes {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    InMemoryWindowStateStore store;
    FakeSimulatorLister lister;
    ManualScheduler scheduler;
    FakeSessionSettings sessionSettings;
    FakeEnvironment environment;
    FakeClipboard clipboard;
    // What archive windows read through; none unless a test gives one (then `make` again).
    std::shared_ptr<LogArchiveReading> archiveReader;

    WindowViewModel::Services sessionServices()
    {
        WindowViewModel::Services services;
        services.archiveReader = archiveReader;
        services.scheduler = &scheduler;
        services.settings = &sessionSettings;
        services.environment = &environment;
        services.clipboard = &clipboard;
        services.simulatorRunnerPath = [] { return QStringLiteral("/opt/runner/xcrun"); };
        return services;
    }
};

// The coordinator over CoordinatorFakes and fake window controllers; the save alert answers
// from `answers` (Cancel when it runs out).
struct CoordinatorHarness : CoordinatorFakes {
    std::vector<std::shared_ptr<FakeLogStreamer>> streamers;
    std::map<QUuid, FakeWindowController::Log> controllerLogs;
    std::deque<WindowDiscardDecision> answers;
    QStringList alertNames;
    std::optional<QString> chosenArchive;
    QList<bool> terminateAnswers;
    std::optional<ProfileScenario> scenario;
    std::unique_ptr<AppCoordinator> coordinator;

    CoordinatorHarness() { make(); }

    void make()
    {
        AppCoordinator::Handlers handlers;
        handlers.runSaveWindowAlert = [this](const QString &name) {
            alertNames.append(name);
            if (answers.empty())
                return WindowDiscardDecision::cancel;
            const auto next = answers.front();
            answers.pop_front();
            return next;
        };
        handlers.chooseLogArchive = [this] { return chosenArchive; };
        handlers.replyToApplicationShouldTerminate
            = [this](bool yes) { terminateAnswers.append(yes); };
        coordinator.reset();
        coordinator = std::make_unique<AppCoordinator>(
            store, lister,
            [this] {
                auto streamer = std::make_shared<FakeLogStreamer>();
                streamers.push_back(streamer);
                return streamer;
            },
            sessionServices(),
            [this](const QUuid &id, OpenWindows &registry, AppCoordinator &owner) {
                return std::make_unique<FakeWindowController>(
                    id, registry, owner, controllerLogs[id]);
            },
            settings, handlers);
        coordinator->open().setProfileScenarioSource([this] { return scenario; });
    }

    OpenWindows &open() { return coordinator->open(); }
    WindowViewModel *model(const QUuid &id) { return open().registeredViewModel(id); }
    static void deliverQueued() { QCoreApplication::sendPostedEvents(); }

    // A window that has a live source and unsaved edits.
    QUuid editedWindow()
    {
        const auto id = coordinator->newWindow();
        coordinator->chooseBlankSource(id);
        markEdited(id);
        return id;
    }
    void markEdited(const QUuid &id)
    {
        // Renaming within the untitled form edits the window without making it a saved one.
        auto *m = model(id);
        m->rename(store.nextUntitledName());
        // Let the debounced save write the new name, as time would.
        scheduler.advance(WindowViewModel::saveDelay);
    }
};

inline WindowState storedDocument(const QString &name, bool openAtQuit, bool saved)
{
    WindowState document;
    document.id = QUuid::createUuid();
    document.name = name;
    document.wasOpenAtQuit = openAtQuit;
    document.isSavedLayout = saved;
    document.lanes = LanePresets::defaultLanes(AppSettings::currentDefaultLaneHistoryLimit());
    document.baseFieldConfig = FieldConfig::empty();
    document.syncBasePredicate();
    return document;
}
