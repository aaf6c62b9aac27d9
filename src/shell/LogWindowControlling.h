#pragma once

#include <QUuid>

#include <functional>
#include <memory>

class AppCoordinator;
class OpenWindows;

// What the registry and the coordinator need of one log window's platform window. The window
// controller implements it; tests use a fake.
//
// A controller's window view, when first shown, calls AppCoordinator::windowViewDidAppear with
// the controller's window ID; its close button goes through AppCoordinator::shouldCloseWindow,
// and once the window has closed the controller calls OpenWindows::windowDidClose.
class LogWindowControlling {
public:
    virtual ~LogWindowControlling() = default;

    virtual QUuid windowID() const = 0;
    // Points the same platform window at another window: its identifier and its root view.
    virtual void rebind(const QUuid &windowID) = 0;
    // Shows the window (applying its saved frame the first time), makes it key and brings it
    // to the front.
    virtual void showWindow() = 0;
    virtual bool hasWindow() const = 0;
    // Asks the window to close as its close button would, through its close confirmation.
    virtual void performClose() = 0;
    // Closes the window without its confirmation and without its will-close handling.
    virtual void closeWithoutConfirmation() = 0;
};

using LogWindowControllerFactory = std::function<std::unique_ptr<LogWindowControlling>(
    const QUuid &windowID, OpenWindows &registry, AppCoordinator &coordinator)>;
