/*
 * Drives the application delegate through launch, reopen and quit with recording hooks in place of
 * the real application, then compares the recorded events with the expected order. The harness
 * supplies the answers the delegate asks for, so each test sets those first, triggers one entry
 * point and reads the events. Several paths finish on a later event-loop turn or start on another
 * thread, so those tests pump events before they look.
 */
#include "app/QuillmereAppDelegate.h"
#include "app/WindowTabbingPolicy.h"
#include "shell/SingleInstanceGuard.h"
#include "shell/TerminationSignals.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <vector>

namespace {

// Records, in order, every call the delegate makes into the rest of the application.
struct DelegateHarness {
    // The hooks capture the harness's address, so a harness must stay where it was constructed.
    std::vector<QString> events;
    TerminateReply reply = TerminateReply::now;
    bool visibleWindows = false;
    // The thread on which the terminate question was answered; null until it is asked.
    QThread *replyThread = nullptr;
    std::function<void(int)> onExit;
    // Declared before the delegate, so it is destroyed after it.
    WindowTabbingPolicy tabbing;
    std::unique_ptr<QuillmereAppDelegate> delegate;

    explicit DelegateHarness(bool underTestHost = false)
    {
        // Makes a hook that does nothing but log its name; hooks that must return or note a value
        // are written out below.
        const auto record = [this](const char *name) {
            return [this, name] { events.emplace_back(QString::fromLatin1(name)); };
        };
        QuillmereAppDelegate::Hooks hooks;
        hooks.startUpdater = record("startUpdater");
        hooks.openLaunchWindows = record("openLaunchWindows");
        hooks.registerBundledFonts = record("registerBundledFonts");
        hooks.newWindow = record("newWindow");
        hooks.terminateReply = [this] {
            events.emplace_back("terminateReply");
            replyThread = QThread::currentThread();
            return reply;
        };
        hooks.prepareForTermination = record("prepareForTermination");
        hooks.noteKeyWindow = [this](QWidget *) { events.emplace_back("noteKeyWindow"); };
        hooks.raiseFrontmostWindow = record("raiseFrontmostWindow");
        hooks.hasVisibleWindows = [this] { return visibleWindows; };
        hooks.writeLaunchLine = record("launchLine");
        hooks.setInitialToolTipDelay = [this](std::chrono::milliseconds delay) {
            events.emplace_back(QStringLiteral("toolTipDelay %1").arg(delay.count()));
        };
        // Only recorded, so the test process survives a quit. A test that runs a real event loop
        // sets onExit to end it.
        hooks.exit = [this](int status) {
            events.emplace_back(QStringLiteral("exit %1").arg(status));
            if (onExit)
                onExit(status);
        };
        delegate = std::make_unique<QuillmereAppDelegate>(
            LaunchEnvironment{underTestHost}, std::move(hooks), tabbing);
    }
};

TEST(QuillmereAppDelegate, LaunchRunsItsStepsInOrderOnce)
{
    DelegateHarness h;
    h.delegate->finishLaunching();
    EXPECT_EQ(h.events,
        (std::vector<QString>{"launchLine", "toolTipDelay 350", "startUpdater", "openLaunchWindows",
            "registerBundledFonts"}));
    EXPECT_TRUE(h.tabbing.isKeyWindowObserverInstalled());
    // A second call must add nothing, so the count stays at the five launch events.
    h.delegate->finishLaunching();
    EXPECT_EQ(h.events.size(), 5u);

    // The observer reports key windows to the coordinator.
    QWidget window;
    h.tabbing.configureKeyWindow(&window);
    EXPECT_EQ(h.events.back(), QStringLiteral("noteKeyWindow"));
    EXPECT_FALSE(h.delegate->applicationShouldTerminateAfterLastWindowClosed());
}

TEST(QuillmereAppDelegate, UnderATestHostNothingStartsNothingAsksNothingSaves)
{
    DelegateHarness h(true);
    h.reply = TerminateReply::cancel; // would keep the application running if it were asked
    h.delegate->finishLaunching();
    EXPECT_FALSE(h.tabbing.isKeyWindowObserverInstalled());

    // The answer is `now` although the harness would say `cancel`, which shows that the hook was
    // not consulted.
    EXPECT_EQ(h.delegate->terminateReplyFromAnyThread(), TerminateReply::now);
    h.delegate->prepareForTerminationFromAnyThread();
    EXPECT_TRUE(h.delegate->applicationShouldHandleReopen(false));
    // Gives work queued by the calls above a chance to run; without it the check for no events
    // could pass too early.
    QCoreApplication::processEvents();
    // The message is evaluated only on failure, so front() is never called on an empty vector.
    EXPECT_TRUE(h.events.empty()) << h.events.front().toStdString();

    // Quitting ends at once and saves nothing.
    h.delegate->quitController().requestTerminate();
    EXPECT_EQ(h.events, std::vector<QString>{"exit 0"});
}

TEST(QuillmereAppDelegate, ReopenOpensAWindowOnlyWhenNoneIsVisible)
{
    DelegateHarness h;
    EXPECT_TRUE(h.delegate->applicationShouldHandleReopen(false));
    EXPECT_TRUE(h.events.empty()); // the window comes on a later turn, not inside the request
    QCoreApplication::processEvents();
    EXPECT_EQ(h.events, std::vector<QString>{"newWindow"});

    h.events.clear();
    EXPECT_TRUE(h.delegate->applicationShouldHandleReopen(true));
    // With a window already visible, the reopen raises it and opens no new one.
    QCoreApplication::processEvents();
    EXPECT_EQ(h.events, std::vector<QString>{"raiseFrontmostWindow"});
}

TEST(QuillmereAppDelegate, TerminateReplyAskedOffTheMainThreadIsComputedOnIt)
{
    DelegateHarness h;
    h.reply = TerminateReply::later;
    std::atomic<bool> done = false;
    // Starts as a value other than the expected one, so a call that never answered would be
    // noticed. It needs no atomic because it is read only after the thread has been waited for.
    TerminateReply answer = TerminateReply::cancel;
    std::unique_ptr<QThread> caller(QThread::create([&] {
        answer = h.delegate->terminateReplyFromAnyThread();
        h.delegate->prepareForTerminationFromAnyThread();
        done = true;
    }));
    caller->start();
    // The wait keeps the main thread's events running, which the calls need in order to be
    // answered there. Blocking in caller->wait() at this point would leave both threads waiting
    // for each other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    caller->wait();
    EXPECT_EQ(answer, TerminateReply::later);
    EXPECT_EQ(h.replyThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(h.events, (std::vector<QString>{"terminateReply", "prepareForTermination"}));
}

TEST(QuillmereAppDelegate, QuitAsksThenSavesAndExits)
{
    // Two cases: `now` goes on to save and exit, while `cancel` stops after the question with
    // nothing saved.
    for (const auto &[reply, expected] :
        {std::pair{TerminateReply::now,
             std::vector<QString>{"terminateReply", "prepareForTermination", "exit 0"}},
            std::pair{TerminateReply::cancel, std::vector<QString>{"terminateReply"}}}) {
        DelegateHarness h;
        h.reply = reply;
        h.delegate->quitController().requestTerminate();
        EXPECT_EQ(h.events, expected);
    }
}

TEST(QuillmereAppDelegate, TerminationSignalSavesWithoutAsking)
{
    DelegateHarness h;
    // A signal must end the application whatever the answer would be, so a `cancel` here would
    // show up as a missing exit if the question were asked.
    h.reply = TerminateReply::cancel;
    auto installed = TerminationSignals::install();
    ASSERT_TRUE(installed.has_value());
    std::unique_ptr<TerminationSignals> forwarder(*installed);
    h.delegate->followTerminationSignals(*forwarder);

    // Raised only after the handler is known to be installed, since the default action for SIGTERM
    // would kill the test process.
    std::raise(SIGTERM);
    // The wait ends at the first event, so the comparison below relies on saving and exiting in
    // the same event-loop turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.events.empty(); }, 5000));
    EXPECT_EQ(h.events, (std::vector<QString>{"prepareForTermination", "exit 0"}));
}

TEST(QuillmereAppDelegate, SecondLaunchCountsAsAReopen)
{
    DelegateHarness h;
    // The lock path is derived from a temporary directory, so the test can't meet the lock of a
    // running application.
    QTemporaryDir dir;
    const QString lockPath = SingleInstanceGuard::lockFilePathForStore(dir.filePath("sessions"));
    SingleInstanceGuard running(lockPath);
    ASSERT_EQ(running.claim(), SingleInstanceGuard::Outcome::primary);
    h.delegate->followSingleInstance(running);

    std::atomic<bool> done = false;
    // The second claim runs on its own thread while the main thread keeps turning its event loop
    // for the first guard.
    std::unique_ptr<QThread> launch(QThread::create([&] {
        SingleInstanceGuard second(lockPath);
        EXPECT_EQ(second.claim(), SingleInstanceGuard::Outcome::handedOver);
        done = true;
    }));
    launch->start();
    // Waits for both, because the claim's return and the delegate's event may come in either
    // order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load() && !h.events.empty(); }, 10000));
    launch->wait();
    EXPECT_EQ(h.events, std::vector<QString>{"newWindow"});
}

TEST(QuillmereAppDelegate, ClosingTheLastWindowQuits)
{
    DelegateHarness h;
    // This setting is global to the process, so it is saved and put back. It is switched off so
    // that Qt's own quit can't end the loop ahead of the delegate's steps.
    const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    h.delegate->followLastWindowClosed();
    // Qt reports the last window closing only from within the application's own event loop.
    h.onExit = [](int status) { QCoreApplication::exit(status); };
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Posted to run once exec() has started, for the reason given above.
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    QTimer guard; // never hang the suite; gone with the test
    guard.setSingleShot(true);
    // Status 99 sets a timeout apart from the delegate's own exit with 0, which is checked below.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    const int status = QApplication::exec();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(
        h.events, (std::vector<QString>{"terminateReply", "prepareForTermination", "exit 0"}));
}

TEST(QuillmereAppDelegate, VisibleWindowsAreTopLevelWindowsOnScreen)
{
    // Also a precondition: a window left visible by an earlier test would fail here.
    EXPECT_FALSE(QuillmereAppDelegate::anyVisibleWindow());
    QWidget hidden;
    EXPECT_FALSE(QuillmereAppDelegate::anyVisibleWindow());
    QWidget shown;
    shown.show();
    EXPECT_TRUE(QuillmereAppDelegate::anyVisibleWindow());
    // Qt still reports a minimised window as visible, so this case shows that anyVisibleWindow()
    // tests for more than isVisible().
    shown.showMinimized();
    EXPECT_FALSE(QuillmereAppDelegate::anyVisibleWindow());
}

} // namespace
