/*
 * Connects the Qt log windows to the shell. The factory makes one QtLogWindowController for a
 * window ID; it passes the shell's calls on to the LogWindowController inside it and supplies that
 * controller's hooks. The hooks look up the session by the ID they are given at each call, so they
 * follow a rebind and cope with a session that has gone. The registry and coordinator are held
 * weakly, and a hook that finds its target gone falls back to a harmless answer.
 */
#include "app/LogWindowControllers.h"

#include "app/LogWindowController.h"
#include "session/WindowViewModel.h"
#include "shell/AppCoordinator.h"
#include "shell/LogWindowControlling.h"
#include "shell/OpenWindows.h"
#include "views/window/WindowView.h"

#include <QApplication>
#include <QPointer>

namespace {

class QtLogWindowController final : public LogWindowControlling {
public:
    // Making `controller` already calls the furnish and root view hooks, so `registry` and
    // `coordinator` must be declared, and thereby initialised, before it.
    QtLogWindowController(const QUuid &id, OpenWindows &registry, AppCoordinator &coordinator,
        const std::function<void(QMainWindow &)> &furnish)
        : registry(&registry)
        , coordinator(&coordinator)
        , controller(id, hooks(furnish))
    {
    }
    QUuid windowID() const override { return controller.windowID(); }
    void rebind(const QUuid &id) override { controller.rebind(id); }
    void showWindow() override { controller.showWindow(); }
    bool hasWindow() const override { return controller.hasWindow(); }
    void performClose() override { controller.performClose(); }
    void closeWithoutConfirmation() override { controller.closeWithoutConfirmation(); }

private:
    // Null when the registry is gone or has no session under the ID; the hooks below check for
    // both through this one result.
    WindowViewModel *session(const QUuid &id) const
    {
        return registry ? registry->registeredViewModel(id) : nullptr;
    }

    // The lambdas hold `this`, so they are valid just as long as this object. It owns the
    // controller that stores them and cannot be copied or moved, since LogWindowController is not
    // copyable.
    LogWindowHost hooks(const std::function<void(QMainWindow &)> &furnish)
    {
        LogWindowHost host;
        host.furnishWindow = furnish;
        host.savedFrame = [this](const QUuid &id) -> std::optional<WindowFrameCodable> {
            WindowViewModel *model = session(id);
            return model ? model->document().windowFrame : std::nullopt;
        };
        host.recordFrame = [this](const QUuid &id, const WindowFrameCodable &frame) {
            if (WindowViewModel *model = session(id))
                model->setWindowFrame(frame.x, frame.y, frame.width, frame.height);
        };
        // With the coordinator gone there is nobody left to ask, and the window may close.
        host.shouldCloseWindow = [this](const QUuid &id) {
            return coordinator ? coordinator->shouldCloseWindow(id) : true;
        };
        host.closeSession = [this](const QUuid &id) {
            if (WindowViewModel *model = session(id))
                model->closeSession();
        };
        host.isTerminating = [this] { return registry && registry->isTerminating(); };
        host.windowDidClose = [this](const QUuid &id) {
            if (registry)
                registry->windowDidClose(id);
        };
        host.makeRootView = [this](const QUuid &id) -> QWidget * {
            if (!coordinator)
                return nullptr;
            // Handed over without a parent; the controller makes it the window's central widget,
            // and the window then owns it.
            return new WindowView(id, *coordinator, coordinator->appSettings());
        };
        return host;
    }

    QPointer<OpenWindows> registry;
    QPointer<AppCoordinator> coordinator;
    LogWindowController controller;
};

} // namespace

LogWindowControllerFactory qtLogWindowControllers(std::function<void(QMainWindow &)> furnish)
{
    // The factory keeps its own copy of `furnish`, because it is called again for later windows.
    return [furnish = std::move(furnish)](const QUuid &id, OpenWindows &registry,
               AppCoordinator &coordinator) -> std::unique_ptr<LogWindowControlling> {
        return std::make_unique<QtLogWindowController>(id, registry, coordinator, furnish);
    };
}

QMainWindow *qtLogWindow(const QUuid &windowID)
{
    const QString name = LogWindow::objectNameFor(windowID);
    // Hidden windows are in this list too, so a closed window that its controller still holds is
    // found. The cast passes over dialogs and other top-level widgets.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<LogWindow *>(widget);
            window && window->objectName() == name)
            return window;
    }
    return nullptr;
}
