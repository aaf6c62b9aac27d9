#pragma once

#include "session/WindowViewModel.h"
#include "shell/LogWindowControlling.h"
#include "storage/ProfileScenario.h"
#include "storage/WindowState.h"
#include "storage/WindowStateStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class AppCoordinator;

// The registry of the application's log windows: the session of every open window and the
// controller of every shown one, keyed by the window ID (also its document's ID). It decides
// which windows open at launch, makes new and duplicated windows, loads sessions from their
// documents on demand, and stops and saves every session when the application quits. It never
// decides about sources, prompts or menus. Main thread only.
//
// Invariants: every session is registered under its own document's ID; an ID in awaitingSetup
// belongs to a window made by createWindow that has neither been given a source nor closed;
// pendingRestoreIDs is empty once the launch windows are claimed. A controller is released
// when its window closes, so nothing grows with the number of windows ever opened.
class OpenWindows final : public QObject {
    Q_OBJECT
public:
    using StreamerFactory = std::function<std::shared_ptr<LogStreamProviding>()>;
    using Clock = WindowStateStoreProtocol::Clock;

    // `sessionServices` is what every session gets besides the store and its own streamer.
    OpenWindows(WindowStateStoreProtocol &store, StreamerFactory logStreamerFactory,
        WindowViewModel::Services sessionServices, LogWindowControllerFactory controllers,
        Clock clock = IsoDate::now, QObject *parent = nullptr);
    ~OpenWindows() override;

    // --- observable state ---
    QList<QUuid> windowIDs() const;
    bool isRegistered(const QUuid &id) const { return windows.contains(id); }
    WindowViewModel *registeredViewModel(const QUuid &id) const;
    bool hasController(const QUuid &id) const { return controllers.contains(id); }
    LogWindowControlling *controller(const QUuid &id) const;
    const QSet<QUuid> &awaitingSetup() const { return awaiting; }
    bool isAwaitingSetup(const QUuid &id) const { return awaiting.contains(id); }
    bool isTerminating() const { return terminating; }
    bool didBootstrap() const { return bootstrapped; }
    bool launchClaimed() const { return claimed; }
    const QList<QUuid> &pendingRestoreIDs() const { return pendingRestore; }
    AppCoordinator *coordinator() const { return coordinatorRef.data(); }
    void setCoordinator(AppCoordinator *coordinator);
    // Where the launch looks for a profiling scenario; the process environment by default.
    void setProfileScenarioSource(std::function<std::optional<ProfileScenario>()> source);
    WindowStateStoreProtocol &store() const { return documents; }

    // --- operations ---
    QList<QUuid> claimLaunchWindows();
    QUuid createWindow();
    QUuid duplicateWindow(const QUuid &sourceID);
    WindowViewModel *viewModelForWindow(const QUuid &id);
    void markReopened(const QUuid &id);
    void rebindController(const QUuid &oldID, const QUuid &newID);
    void showWindow(const QUuid &id);
    void performClose(const QUuid &id);
    void markConfigured(const QUuid &id);
    void closeWindow(const QUuid &id);
    // The window has closed: its session closes and is released, and so is its controller.
    void windowDidClose(const QUuid &id);
    // The session of a window whose platform window stays (a swap): closed and released, while
    // the controller stays for the window that takes its place.
    void closeSessionKeepingController(const QUuid &id);
    void prepareForTermination();

    // The stored document of an ID, read from the file named by it; none when missing or
    // undecodable. The document's own ID may differ from the one asked for.
    std::optional<WindowState> loadStoredDocument(const QUuid &id) const;

signals:
    void windowsChanged();
    void controllersChanged();
    void awaitingSetupChanged();
    void isTerminatingChanged();
    void didBootstrapChanged();
    void launchClaimedChanged();
    void pendingRestoreIDsChanged();
    void coordinatorChanged();

private:
    void assertOwnThread() const { Q_ASSERT(QThread::currentThread() == thread()); }
    void bootstrapWindows();
    // A new window's identity and dates: a new ID, dated now, open at quit, not saved.
    WindowState freshDocument() const;
    WindowViewModel *registerWindow(const WindowState &document);
    void releaseSession(const QUuid &id);
    void releaseController(const QUuid &id);
    void setPendingRestoreIDs(QList<QUuid> ids);

    WindowStateStoreProtocol &documents;
    StreamerFactory logStreamerFactory;
    WindowViewModel::Services sessionServices;
    LogWindowControllerFactory makeController;
    Clock clock;
    std::function<std::optional<ProfileScenario>()> profileScenario;

    std::map<QUuid, std::unique_ptr<WindowViewModel>> windows;
    std::map<QUuid, std::unique_ptr<LogWindowControlling>> controllers;
    // Controllers whose windows closed, kept until control has left them.
    std::vector<std::unique_ptr<LogWindowControlling>> retiredControllers;
    QSet<QUuid> awaiting;
    bool terminating = false;
    bool bootstrapped = false;
    bool claimed = false;
    QList<QUuid> pendingRestore;
    QPointer<AppCoordinator> coordinatorRef;
};
