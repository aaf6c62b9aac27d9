/*
 * Checks which windows the policy reports to its key window handler, and how often.
 * ActivationHarness collects the reported widgets while the tests either activate real windows or
 * call keyWindowDidBecomeKey() directly. Activations are followed only once the observer has been
 * installed.
 */
#include "app/WindowTabbingPolicy.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct ActivationHarness {
    WindowTabbingPolicy policy;
    std::vector<QWidget *> reported;
    ActivationHarness()
    {
        // The handler captures this, so the harness must not move while its policy can report.
        policy.setKeyWindowHandler([this](QWidget *w) { reported.push_back(w); });
    }
    static bool activate(QWidget &window)
    {
        window.show();
        window.activateWindow();
        // Activation is asynchronous, so the result is waited for; false means the window did not
        // become active in time.
        return QTest::qWaitForWindowActive(&window);
    }
};

TEST(WindowTabbingPolicy, ReportsEachWindowThatBecomesActiveOnce)
{
    ActivationHarness h;
    QWidget logWindow;
    QWidget settingsWindow;

    ASSERT_TRUE(ActivationHarness::activate(logWindow));
    EXPECT_TRUE(h.reported.empty()); // nothing is followed before the observer is installed

    h.policy.installKeyWindowObserver();
    // Installing twice must act as once, or the list below would hold each window twice.
    h.policy.installKeyWindowObserver();
    EXPECT_TRUE(h.policy.isKeyWindowObserverInstalled());

    ASSERT_TRUE(ActivationHarness::activate(settingsWindow));
    ASSERT_TRUE(ActivationHarness::activate(logWindow));
    EXPECT_EQ(h.reported, (std::vector<QWidget *>{&settingsWindow, &logWindow}));
}

TEST(WindowTabbingPolicy, MenusAndForeignWindowsAreNotKeyWindows)
{
    ActivationHarness h;
    QWidget logWindow;
    QMenu menu;
    menu.addAction("Item");
    // winId() forces a native window, so windowHandle() is set without showing the menu.
    menu.winId();
    ASSERT_NE(menu.windowHandle(), nullptr);

    h.policy.keyWindowDidBecomeKey(menu.windowHandle());
    h.policy.keyWindowDidBecomeKey(nullptr);
    // A bare QWindow has no widget behind it, so there is nothing to report.
    QWindow foreign;
    h.policy.keyWindowDidBecomeKey(&foreign);
    EXPECT_TRUE(h.reported.empty());

    logWindow.winId();
    h.policy.keyWindowDidBecomeKey(logWindow.windowHandle());
    EXPECT_EQ(h.reported, std::vector<QWidget *>{&logWindow});
}

TEST(WindowTabbingPolicy, ApplyWithoutWindowsOrHandlerIsHarmless)
{
    WindowTabbingPolicy policy;
    // Runs with no handler set and no window made by this test; passing means returning without a
    // crash.
    policy.apply();
    QWidget window;
    policy.configureKeyWindow(&window);
    policy.configureKeyWindow(nullptr);
}

} // namespace
