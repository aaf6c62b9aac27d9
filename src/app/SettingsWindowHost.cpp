/*
 * Builds the settings window on the first show() and brings the same one forward on later calls. A
 * QPointer tracks it, so a window destroyed elsewhere is built anew.
 */
#include "app/SettingsWindowHost.h"

#include "app/AppAppearance.h"

#include <QVBoxLayout>
#include <QWidget>

SettingsWindowHost::SettingsWindowHost(ContentFactory makeContent, QObject *parent)
    : QObject(parent)
    , makeContent(std::move(makeContent))
{
}

SettingsWindowHost::~SettingsWindowHost()
{
    // The window has no parent widget to delete it; a null pointer here is harmless.
    delete settingsWindow.data();
}

void SettingsWindowHost::show()
{
    if (!settingsWindow) {
        auto *window = new QWidget(nullptr, Qt::Window);
        window->setWindowTitle(windowTitle);
        window->setPalette(AppAppearance::darkPalette());
        window->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Without content the window still opens, empty.
        if (QWidget *content = makeContent ? makeContent() : nullptr)
            layout->addWidget(content);
        settingsWindow = window;
    }
    settingsWindow->show();
    settingsWindow->raise();
    settingsWindow->activateWindow();
}
