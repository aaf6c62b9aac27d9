#pragma once

#include "storage/WindowState.h"

#include <QMainWindow>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// What a log window controller needs of its registry and coordinator. Each hook may be empty:
// an empty hook stands for a registry or coordinator that no longer exists, and the operation
// that needs it does nothing (the close confirmation then allows the close).
struct LogWindowHost {
    // The saved frame of the session registered under the ID; nothing when there is no such
    // session or its document has no frame.
    std::function<std::optional<WindowFrameCodable>(const QUuid &)> savedFrame;
    // Stores the window's frame into the registered session's document (which rounds it and
    // schedules a save when it changed); does nothing when no session is registered.
    std::function<void(const QUuid &, const WindowFrameCodable &)> recordFrame;
    // The coordinator's close question, which may show the save prompt.
    std::function<bool(const QUuid &)> shouldCloseWindow;
    // Closes the registered session, if any, before the window goes.
    std::function<void(const QUuid &)> closeSession;
    std::function<bool()> isTerminating;
    // The registry's bookkeeping once a window has closed.
    std::function<void(const QUuid &)> windowDidClose;
    // The window's root view; empty when the coordinator is gone.
    std::function<QWidget *(const QUuid &)> makeRootView;
    // Gives a new window what every window carries (its menus); called once, at construction.
    std::function<void(QMainWindow &)> furnishWindow;
};

class LogWindowController;

// The platform window of one log window; it hands its events to its controller.
class LogWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit LogWindow(LogWindowController &controller);

    // A log window's object name: its window ID, upper case, without braces.
    static QString objectNameFor(const QUuid &windowID);
    // The window ID that names the widget's window; none for a window without one.
    static std::optional<QUuid> windowIDOf(const QWidget *widget);

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    LogWindowController &controller;
};

// Owns one log window: its size, minimum size and chrome, the saved frame restored once at the
// first showing and every later move and resize recorded, and the close path through the save
// prompt. A closed window is hidden, not destroyed: showing the same ID again shows it at its
// last frame.
class LogWindowController final {
public:
    LogWindowController(const QUuid &windowID, LogWindowHost host);
    ~LogWindowController();
    LogWindowController(const LogWindowController &) = delete;
    LogWindowController &operator=(const LogWindowController &) = delete;

    QUuid windowID() const { return id; }
    // Points the window at another window ID: identifier and root view; frame and flags stay.
    void rebind(const QUuid &windowID);
    void showWindow();
    bool hasWindow() const { return !window.isNull(); }
    // Closes as the close button would, through the close confirmation.
    void performClose();
    // Closes with neither the confirmation nor the will-close handling.
    void closeWithoutConfirmation();

    QMainWindow *platformWindow() const { return window.data(); }
    bool recordsFrameChanges() const { return recording; }

private:
    friend class LogWindow;

    void installRootView();
    void applyInitialFrameIfNeeded();
    void recordFrame();
    void recordFrameIfTracking();
    bool confirmClose();
    void handleWindowWillClose();

    QUuid id;
    LogWindowHost host;
    QPointer<LogWindow> window;
    bool didApplyInitialFrame = false;
    bool recording = false;
    bool closingUnconfirmed = false;
};
