/*
 * Follows the application's focus window through one connection and hands the widget window behind
 * it to the registered handler. A change to null, a popup, a tooltip or a splash screen is
 * ignored.
 */
#include "app/WindowTabbingPolicy.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

WindowTabbingPolicy::WindowTabbingPolicy(QObject *parent)
    : QObject(parent)
{
}

void WindowTabbingPolicy::installKeyWindowObserver()
{
    if (observerInstalled)
        return;
    observerInstalled = true;
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
        &WindowTabbingPolicy::keyWindowDidBecomeKey);
}

void WindowTabbingPolicy::keyWindowDidBecomeKey(QWindow *window)
{
    if (!window)
        return;
    switch (window->type()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
        return;
    default:
        break;
    }
    // The lookup goes from widgets to their handles; a platform window that belongs to no
    // top-level widget ends the loop unreported.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window) {
            configureKeyWindow(widget);
            return;
        }
    }
}

void WindowTabbingPolicy::configureKeyWindow(QWidget *window)
{
    if (window && keyWindowHandler)
        keyWindowHandler(window);
}
