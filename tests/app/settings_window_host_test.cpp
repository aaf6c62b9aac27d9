/*
 * Checks that the host calls its factory on the first show and keeps the window and content across
 * a close. The application palette is made light first, so a dark window colour can only come from
 * the host. That palette is shared by the whole process, so the saved one goes back as the last
 * step.
 */
#include "app/AppAppearance.h"
#include "app/SettingsWindowHost.h"

#include <QApplication>
#include <QLabel>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

TEST(SettingsWindowHost, MadeOnceOnDemandThenBroughtForwardAndAlwaysDark)
{
    const QPalette previous = QApplication::palette();
    QPalette light(QColor(0xf4, 0xf4, 0xf4));
    light.setColor(QPalette::WindowText, Qt::black);
    QApplication::setPalette(light);

    int made = 0;
    QPointer<QLabel> content;
    SettingsWindowHost host([&] {
        ++made;
        content = new QLabel(QStringLiteral("appearance"));
        return content.data();
    });
    EXPECT_EQ(host.window(), nullptr);
    EXPECT_EQ(made, 0);

    host.show();
    ASSERT_NE(host.window(), nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(host.window()));
    EXPECT_EQ(content->window(), host.window());
    QCoreApplication::processEvents();
    EXPECT_EQ(host.window()->palette().color(QPalette::Window),
        AppAppearance::darkPalette().color(QPalette::Window));

    // Closing only hides the window: the pointer must stay usable, and the second show must leave
    // the count at 1.
    host.window()->close();
    EXPECT_FALSE(host.window()->isVisible());
    host.show();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(host.window()->isVisible());
    EXPECT_EQ(host.window()->windowTitle(), QStringLiteral("Settings"));

    QApplication::setPalette(previous);
    QCoreApplication::processEvents();
}

} // namespace
