#pragma once

#include "shell/LaunchEnvironment.h"
#include "shell/WindowDiscardDecision.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class AppCoordinator;
class AppSettings;
class LogStreamProviding;
class QuillmereAppDelegate;
class Scheduler;
class ShellMenus;
class SingleInstanceGuard;
class TerminationSignals;
class UpdateCoordinator;
class WindowStateStoreProtocol;

// The application put together: the window documents and settings, the session services, the
// coordinator with Qt log windows, the menus every window carries and the delegate's launch and
// quit path. `main` only adds what belongs to the process (the Qt application object, the
// termination signals, the single-instance guard and the event loop). Main thread only.
class QuillmereApplication final : public QObject {
    Q_OBJECT
public:
    // The modal questions the application asks. An empty one is the real dialog.
    struct Dialogs {
        // Closing or quitting with an unsaved window: save, discard or cancel.
        std::function<WindowDiscardDecision(const QString &name)> saveAlert;
        // The archive open panel: the chosen archive's path, or none.
        std::function<std::optional<QString>()> chooseLogArchive;
        std::function<void()> about;
    };

    struct Setup {
        // The folder of the window documents; the application's own store when empty.
        QString storeFolder;
        // A store to use instead of a folder's; it must outlive the application.
        WindowStateStoreProtocol *store = nullptr;
        // The defaults file behind the settings; the standard defaults when empty.
        QString defaultsFile;
        Dialogs dialogs;
        LaunchEnvironment launch = LaunchEnvironment::fromProcess();
        // What tests replace; each empty one is the application's own.
        Scheduler *scheduler = nullptr;
        // Each window's live stream.
        std::function<std::shared_ptr<LogStreamProviding>()> logStreamers;
        UpdateCoordinator *updates = nullptr;
        // Ends the event loop with a status.
        std::function<void(int status)> exit;
    };

    explicit QuillmereApplication(Setup setup, QObject *parent = nullptr);
    ~QuillmereApplication() override;

    // The launch, once the event loop has started.
    void launchWhenEventLoopRuns();
    // Linux's stand-ins for the platform's reopen and terminate events.
    void followSingleInstance(SingleInstanceGuard &guard);
    void followTerminationSignals(TerminationSignals &forwarder);

    // The registered log window the window commands act on: the active window when it is one,
    // else the last log window that was.
    std::optional<QUuid> frontmostWindowID() const;

    AppCoordinator &coordinator() const;
    QuillmereAppDelegate &delegate() const;
    ShellMenus &menus() const;
    WindowStateStoreProtocol &store() const;
    AppSettings &settings() const;

private:
    struct Parts;

    std::unique_ptr<Parts> parts;
};
