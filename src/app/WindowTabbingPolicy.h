#pragma once

#include <QObject>

#include <functional>

class QWidget;
class QWindow;

// Keeps track of the window that becomes key (the active top-level window) and tells the
// application coordinator, which remembers the last log window among them as the frontmost one.
// Qt on Linux has no window tabbing, so applying the tabbing mode does nothing here.
class WindowTabbingPolicy final : public QObject {
    Q_OBJECT
public:
    using KeyWindowHandler = std::function<void(QWidget *window)>;

    explicit WindowTabbingPolicy(QObject *parent = nullptr);

    // Where key windows are reported (the coordinator's noteKeyWindow); nothing by default.
    void setKeyWindowHandler(KeyWindowHandler handler) { keyWindowHandler = std::move(handler); }

    // Would allow and enable window tabbing; there is none on this platform.
    void apply() { }
    // Starts following the active window; later calls do nothing.
    void installKeyWindowObserver();
    bool isKeyWindowObserverInstalled() const { return observerInstalled; }

    // A platform window became the focus window: the widget window it belongs to, if any and
    // if it is a window that can be key (menus and tooltips are not), is configured.
    void keyWindowDidBecomeKey(QWindow *window);
    void configureKeyWindow(QWidget *window);

private:
    KeyWindowHandler keyWindowHandler;
    bool observerInstalled = false;
};
