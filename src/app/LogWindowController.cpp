/*
 * Runs one log window from construction to closing. LogWindow forwards its close, move and resize
 * events to the controller, which decides on them and reaches sessions and the registry through
 * the `LogWindowHost` hooks. The window ID ties the parts together: it is passed to the hooks and
 * is also the window's object name. Showing comes first, then the one-time placement, and after
 * that the recording of moves and resizes. Closing asks first, then closes the session, and then
 * records the frame and tells the registry.
 */
#include "app/LogWindowController.h"

#include "shell/LogWindowFrames.h"
#include "views/style/LaneChrome.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace {

// Gives the available area of each screen, without panels and docks where the platform reports
// them, and sets `mainScreen` to the primary screen's index in that list. The index stays 0 when
// no screen matches, even if the list is empty.
QList<QRectF> visibleScreenAreas(qsizetype &mainScreen)
{
    QList<QRectF> areas;
    mainScreen = 0;
    const QScreen *primary = QGuiApplication::primaryScreen();
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (screens[i] == primary)
            mainScreen = i;
        areas.append(QRectF(screens[i]->availableGeometry()));
    }
    return areas;
}

// Sets the window's outer frame; Qt positions a top-level by its frame but sizes it by its
// content, so the decoration is taken off the size.
void setOuterFrame(QWidget &window, const QRectF &frame)
{
    // With a frame of 800 by 600 and a decoration of 2 by 30, the content becomes 798 by 570.
    // Until a window has been shown Qt has no decoration to report, which is why showWindow()
    // calls show() before the frame is applied.
    const QRect outer = frame.toRect();
    const QSize decoration = window.frameGeometry().size() - window.geometry().size();
    window.resize(outer.size() - decoration);
    window.move(outer.topLeft());
}

} // namespace

LogWindow::LogWindow(LogWindowController &controller)
    : controller(controller)
{
    // The controller owns the window and may show it again, so a close must only hide it.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

QString LogWindow::objectNameFor(const QUuid &windowID)
{
    return windowID.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> LogWindow::windowIDOf(const QWidget *widget)
{
    // Works for a child widget too, since the name is read from its top-level window. A name that
    // is no UUID parses to a null one and gives nothing.
    if (!widget)
        return std::nullopt;
    const QUuid id = QUuid::fromString(widget->window()->objectName());
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

void LogWindow::closeEvent(QCloseEvent *event)
{
    // Set by closeWithoutConfirmation(): the window closes without a question, a recorded frame or
    // word to the registry.
    if (controller.closingUnconfirmed) {
        event->accept();
        return;
    }
    // An ignored close event keeps the window on screen, and confirmClose() has left the session
    // open in that case.
    if (!controller.confirmClose()) {
        event->ignore();
        return;
    }
    event->accept();
    controller.handleWindowWillClose();
}

void LogWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    controller.recordFrameIfTracking();
}

void LogWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    controller.recordFrameIfTracking();
}

LogWindowController::LogWindowController(const QUuid &windowID, LogWindowHost host)
    : id(windowID)
    , host(std::move(host))
    , window(new LogWindow(*this))
{
    window->resize(LogWindowFrames::defaultContentSize.toSize());
    window->move(0, 0);
    window->setObjectName(LogWindow::objectNameFor(id));
    // `this->host` is the member; the parameter of the same name was moved from in the initializer
    // list.
    if (this->host.furnishWindow)
        this->host.furnishWindow(*window);
    installRootView();
    LaneChrome::configureWindow(window);
    window->setMinimumSize(LogWindowFrames::minimumContentSize.toSize());
}

LogWindowController::~LogWindowController()
{
    // The window refers back to this controller, so it must go first. If Qt has already deleted
    // it, the pointer is null and the delete does nothing.
    delete window.data();
}

void LogWindowController::installRootView()
{
    // Without a new root view the window keeps the one it has.
    if (!host.makeRootView || !window)
        return;
    QWidget *root = host.makeRootView(id);
    if (!root)
        return;
    // The previous root view is deleted by the window.
    window->setCentralWidget(root);
    // A view put into a window already on screen would otherwise appear only on a later turn.
    if (window->isVisible())
        root->show();
    window->setMinimumSize(LogWindowFrames::minimumContentSize.toSize());
}

void LogWindowController::rebind(const QUuid &windowID)
{
    // The ID has to change before the root view is made, since installRootView() passes it to the
    // hook.
    id = windowID;
    if (window)
        window->setObjectName(LogWindow::objectNameFor(id));
    installRootView();
}

void LogWindowController::showWindow()
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
    applyInitialFrameIfNeeded();
    // Tracking starts after the first placement, so events delivered before it are not recorded as
    // the user's changes.
    recording = true;
}

void LogWindowController::applyInitialFrameIfNeeded()
{
    if (didApplyInitialFrame || !window)
        return;
    // Set before the placement and never cleared, so a later showing leaves the window where it
    // was.
    didApplyInitialFrame = true;
    const std::optional<WindowFrameCodable> saved
        = host.savedFrame ? host.savedFrame(id) : std::nullopt;
    if (saved && LogWindowFrames::qualifiesForRestore(*saved)) {
        qsizetype mainScreen = 0;
        const QList<QRectF> areas = visibleScreenAreas(mainScreen);
        setOuterFrame(*window,
            LogWindowFrames::fittingScreens(LogWindowFrames::toRect(*saved), areas, mainScreen));
    } else {
        // No saved frame, or one that does not qualify: default size, centred on the window's
        // screen. On a 1920 by 1080 area at the origin, a frame of 1000 by 700 gets its top left
        // corner at (460, 190).
        window->resize(LogWindowFrames::defaultContentSize.toSize());
        const QScreen *screen
            = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    // Recorded directly, because tracking is still off during the first showing.
    recordFrame();
    window->setMinimumSize(LogWindowFrames::minimumContentSize.toSize());
}

void LogWindowController::recordFrame()
{
    if (!window || !host.recordFrame)
        return;
    host.recordFrame(id, LogWindowFrames::toCodable(QRectF(window->frameGeometry())));
}

void LogWindowController::recordFrameIfTracking()
{
    if (recording)
        recordFrame();
}

bool LogWindowController::confirmClose()
{
    // A window closed while the application terminates asks nothing and leaves its session
    // alone: closing the session would delete an unsaved window's document, which must come back
    // at the next launch.
    if (host.isTerminating && host.isTerminating())
        return true;
    if (!host.shouldCloseWindow)
        return true;
    // The session is closed only after a yes; a refused close must leave it running.
    const bool allowed = host.shouldCloseWindow(id);
    if (allowed && host.closeSession)
        host.closeSession(id);
    return allowed;
}

void LogWindowController::handleWindowWillClose()
{
    // The frame is recorded during termination as well; only the registry's bookkeeping is skipped
    // then.
    recordFrame();
    if (!host.windowDidClose)
        return;
    // During termination the sessions stay as they are, so each keeps its open-at-quit mark.
    if (host.isTerminating && host.isTerminating())
        return;
    host.windowDidClose(id);
}

void LogWindowController::performClose()
{
    if (window)
        window->close();
}

void LogWindowController::closeWithoutConfirmation()
{
    if (!window)
        return;
    // close() delivers the close event before it returns, so the flag is needed just for this call
    // and a later close asks again.
    closingUnconfirmed = true;
    window->close();
    closingUnconfirmed = false;
}
