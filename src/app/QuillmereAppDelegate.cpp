/*
 * Orders the application's launch, reopen and quit. The work itself is done by `Hooks`; this code
 * decides when each hook runs and on which thread. finishLaunching() does the launch work once,
 * reopen requests either raise a window or open a new one, and the quit paths all go through the
 * QuitController, which calls back here for the reply, the preparation and the exit. Under a
 * unit-test host, launching, reopening and terminating leave the hooks alone.
 */
#include "app/QuillmereAppDelegate.h"

#include "app/AppAppearance.h"
#include "app/WindowTabbingPolicy.h"
#include "shell/LaunchLog.h"
#include "shell/MainThread.h"
#include "shell/SingleInstanceGuard.h"
#include "shell/TerminationSignals.h"

#include "AppInfo.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace {
// Hooks given by the caller are kept. The four filled here may afterwards be called without a
// check; the others can stay empty and are tested where they are used.
void fillDefaults(QuillmereAppDelegate::Hooks &hooks)
{
    if (!hooks.hasVisibleWindows)
        hooks.hasVisibleWindows = &QuillmereAppDelegate::anyVisibleWindow;
    if (!hooks.writeLaunchLine)
        hooks.writeLaunchLine = [] { LaunchLog::writeDebug(LaunchLog::helloMessage); };
    if (!hooks.setInitialToolTipDelay) {
        hooks.setInitialToolTipDelay = [](std::chrono::milliseconds delay) {
            if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
                AppAppearance::setInitialToolTipDelay(*app, delay);
        };
    }
    if (!hooks.exit)
        hooks.exit = [](int status) { QCoreApplication::exit(status); };
}

void call(const std::function<void()> &hook)
{
    if (hook)
        hook();
}
} // namespace

QuillmereAppDelegate::QuillmereAppDelegate(
    LaunchEnvironment environment, Hooks givenHooks, WindowTabbingPolicy &tabbing, QObject *parent)
    : QObject(parent)
    , launchEnvironment(environment)
    , hooks(std::move(givenHooks))
    , tabbing(tabbing)
    , quit(QuitController::Hooks{[this] { return terminateReplyFromAnyThread(); },
               [this] { prepareForTerminationFromAnyThread(); },
               [this](int status) { hooks.exit(status); }},
          this)
{
    // The quit controller was built before this runs, but its callbacks read `hooks` when they are
    // called, so they find the filled-in `exit`.
    fillDefaults(hooks);
}

void QuillmereAppDelegate::finishLaunching()
{
    Q_ASSERT(MainThread::isCurrent());
    // Marked before any work is done, so a second call, even one made from a launch hook, returns
    // at once.
    if (launched)
        return;
    launched = true;
    // Under a unit-test host the application stays in the background and does nothing.
    if (launchEnvironment.isRunningUnitTests)
        return;

    hooks.writeLaunchLine();
    hooks.setInitialToolTipDelay(AppAppearance::initialToolTipDelay);
    call(hooks.startUpdater);
    call(hooks.openLaunchWindows);
    call(hooks.registerBundledFonts);
    // The handler is in place before the observer that reports to it.
    tabbing.setKeyWindowHandler(hooks.noteKeyWindow);
    tabbing.installKeyWindowObserver();
    // After the launch windows exist.
    QMetaObject::invokeMethod(this, [this] { tabbing.apply(); }, Qt::QueuedConnection);
}

bool QuillmereAppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (launchEnvironment.isRunningUnitTests)
        return true;
    if (hasVisibleWindows) {
        call(hooks.raiseFrontmostWindow);
        return true;
    }
    // Queued on this object, so the request is dropped if the delegate is destroyed first.
    QMetaObject::invokeMethod(this, [this] { call(hooks.newWindow); }, Qt::QueuedConnection);
    return true;
}

TerminateReply QuillmereAppDelegate::terminateReplyFromAnyThread()
{
    if (launchEnvironment.isRunningUnitTests)
        return TerminateReply::now;
    // The hook runs on the main thread, where the windows live. Without a hook nobody objects, and
    // the answer is `now`.
    return MainThread::runBlocking(
        [this] { return hooks.terminateReply ? hooks.terminateReply() : TerminateReply::now; },
        TerminateReply::now);
}

void QuillmereAppDelegate::prepareForTerminationFromAnyThread()
{
    if (launchEnvironment.isRunningUnitTests)
        return;
    MainThread::runBlocking([this] { call(hooks.prepareForTermination); });
}

void QuillmereAppDelegate::followSingleInstance(SingleInstanceGuard &guard)
{
    connect(
        &guard, &SingleInstanceGuard::reopenRequested, this, &QuillmereAppDelegate::handleReopen);
}

void QuillmereAppDelegate::followTerminationSignals(TerminationSignals &forwarder)
{
    // A termination signal skips the question about unsaved windows that a user's quit goes
    // through.
    connect(&forwarder, &TerminationSignals::terminateRequested, this,
        [this] { quit.terminateWithoutPrompts(); });
}

void QuillmereAppDelegate::followLastWindowClosed()
{
    // Qt emits this signal even though its own quit on the last window is switched off. The close
    // then takes the same route as the Quit command.
    connect(qGuiApp, &QGuiApplication::lastWindowClosed, this, [this] { quit.requestTerminate(); });
}

bool QuillmereAppDelegate::hasVisibleWindows() const
{
    return hooks.hasVisibleWindows();
}

bool QuillmereAppDelegate::anyVisibleWindow()
{
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        // If the only log window is minimised, the answer is false, and a reopen request opens a
        // new window instead of raising that one.
        if (!widget->isVisible() || widget->isMinimized())
            continue;
        // An ordinary window or a dialog counts; one visible dialog is enough for true.
        switch (widget->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Desktop:
            continue;
        default:
            return true;
        }
    }
    return false;
}

void ApplicationSetup::configure(QApplication &app)
{
    QCoreApplication::setApplicationName(QStringLiteral("quillmere"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(AppInfo::shortVersion));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillmere"));
    // Lets the desktop match the windows to the application's desktop entry, for its icon and
    // grouping.
    QGuiApplication::setDesktopFileName(QStringLiteral("co.brindlework.quillmere"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    AppAppearance::applyDarkAppearance(app);
}
