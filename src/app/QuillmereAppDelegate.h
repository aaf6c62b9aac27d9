#pragma once

#include "shell/LaunchEnvironment.h"
#include "shell/QuitController.h"

#include <QObject>

#include <chrono>
#include <functional>

class QApplication;
class QWidget;
class SingleInstanceGuard;
class TerminationSignals;
class WindowTabbingPolicy;

// The application's side of the platform's lifecycle: the launch sequence, reopen requests,
// the quit question and the preparation for termination. What it starts and asks belongs to
// others (the update coordinator, the application coordinator, the window registry); it reaches
// them through `Hooks`, so the order and the rules here can be checked on their own.
class QuillmereAppDelegate final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The launch work, in this order.
        std::function<void()> startUpdater;
        std::function<void()> openLaunchWindows;
        std::function<void()> registerBundledFonts;
        // A new window with the source picker; its result is not used.
        std::function<void()> newWindow;
        // The windows' answer to a quit (the coordinator asks about unsaved windows).
        std::function<TerminateReply()> terminateReply;
        // Every stream stops and every window still open at quit is saved.
        std::function<void()> prepareForTermination;
        // A window became the active one.
        std::function<void(QWidget *)> noteKeyWindow;
        // Brings the frontmost window forward when a reopen finds windows visible. Optional.
        std::function<void()> raiseFrontmostWindow;

        // Platform pieces, replaceable in tests; the defaults are the real ones.
        std::function<bool()> hasVisibleWindows;
        std::function<void()> writeLaunchLine;
        std::function<void(std::chrono::milliseconds)> setInitialToolTipDelay;
        std::function<void(int status)> exit;
    };

    QuillmereAppDelegate(LaunchEnvironment environment, Hooks hooks, WindowTabbingPolicy &tabbing,
        QObject *parent = nullptr);

    const LaunchEnvironment &environment() const { return launchEnvironment; }
    QuitController &quitController() { return quit; }

    // Runs once when the event loop is about to start.
    void finishLaunching();

    // Closing the last window does not end the application by itself; on Linux, where nothing
    // could reach a process without windows, `followLastWindowClosed` turns it into a quit.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    // Always true. With no visible window (and no unit-test host), a new window opens on a later
    // turn of the event loop.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void handleReopen() { applicationShouldHandleReopen(hasVisibleWindows()); }

    // Safe on any thread: elsewhere than on the main thread, the caller waits for the main
    // thread's answer.
    TerminateReply terminateReplyFromAnyThread();
    void prepareForTerminationFromAnyThread();

    // Linux's stand-ins for the platform's reopen and terminate events.
    void followSingleInstance(SingleInstanceGuard &guard);
    void followTerminationSignals(TerminationSignals &forwarder);
    void followLastWindowClosed();

    // Visible top-level windows, menus and tooltips aside (minimised ones do not count).
    static bool anyVisibleWindow();

private:
    bool hasVisibleWindows() const;

    LaunchEnvironment launchEnvironment;
    Hooks hooks;
    WindowTabbingPolicy &tabbing;
    QuitController quit;
    bool launched = false;
};

// Application-wide settings made before any window exists: names, version, the dark Fusion
// appearance, and no automatic quit when the last window closes (the delegate decides).
namespace ApplicationSetup {
void configure(QApplication &app);
}
