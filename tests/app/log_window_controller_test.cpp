/*
 * Drives a LogWindowController with real Qt windows while a FakeHost answers its questions and
 * records its reports. The controller is given a set of hooks: it asks for a saved frame and for
 * permission to close, and reports frame changes, closed sessions and closed windows. Tests show,
 * move, resize, close or rebind the window and then compare its geometry with what the fake
 * recorded. The hooks and the root views refer back to the fake, so it is declared before the
 * controller and outlives it.
 */
#include "app/LogWindowController.h"
#include "shell/LogWindowFrames.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A root view that reports its first showing, as the window's view does.
class RecordingRootView final : public QWidget {
public:
    RecordingRootView(const QUuid &id, std::vector<QUuid> &appeared)
        : id(id)
        , appeared(appeared)
    {
    }
    QUuid windowID() const { return id; }

protected:
    // Counts the first show event unless it is spontaneous, meaning sent by the window system, as
    // when a minimised window comes back. The flag is set after either kind, so a view reports
    // itself at most once.
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (!shown && !event->spontaneous())
            appeared.push_back(id);
        shown = true;
    }

private:
    QUuid id;
    // Refers to the vector in FakeHost, so entries from successive views of one window end up in
    // the same list, in order.
    std::vector<QUuid> &appeared;
    bool shown = false;
};

// A registry and coordinator stand-in that records what the window asked of it.
struct FakeHost {
    std::optional<WindowFrameCodable> saved;
    std::vector<WindowFrameCodable> recorded;
    bool allowClose = true;
    bool terminating = false;
    int asked = 0;
    std::vector<QUuid> closedSessions;
    std::vector<QUuid> didClose;
    std::vector<QUuid> appeared;

    // The lambdas capture this, so the fake must neither move nor go away while a controller holds
    // the hooks.
    LogWindowHost hooks()
    {
        LogWindowHost host;
        host.savedFrame = [this](const QUuid &) { return saved; };
        host.recordFrame
            = [this](const QUuid &, const WindowFrameCodable &frame) { recorded.push_back(frame); };
        host.shouldCloseWindow = [this](const QUuid &) {
            ++asked;
            return allowClose;
        };
        host.closeSession = [this](const QUuid &id) { closedSessions.push_back(id); };
        host.isTerminating = [this] { return terminating; };
        host.windowDidClose = [this](const QUuid &id) { didClose.push_back(id); };
        // Created without a parent; QMainWindow takes ownership of the widget that becomes its
        // central widget.
        host.makeRootView = [this](const QUuid &id) { return new RecordingRootView(id, appeared); };
        return host;
    }
};

QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

TEST(LogWindowController, NewWindowOpensAtTheDefaultSizeCentredAndNamedByItsID)
{
    const QUuid id = QUuid::createUuid();
    // The second frame is 424 wide, one below the minimum of 425. It must be treated like no saved
    // frame at all, giving 1200 by 720 instead of being widened to fit.
    for (const std::optional<WindowFrameCodable> &saved : {std::optional<WindowFrameCodable>{},
             std::optional<WindowFrameCodable>{{5, 5, 424, 700}}}) {
        FakeHost fake;
        fake.saved = saved;
        LogWindowController controller(id, fake.hooks());
        QMainWindow *window = controller.platformWindow();
        EXPECT_EQ(window->objectName(), id.toString(QUuid::WithoutBraces).toUpper());
        EXPECT_FALSE(window->isVisible());
        controller.showWindow();
        EXPECT_EQ(window->size(), QSize(1200, 720));
        EXPECT_EQ(window->frameGeometry().center(), availableArea().center());
        ASSERT_FALSE(fake.recorded.empty());
        EXPECT_EQ(LogWindowFrames::toRect(fake.recorded.back()), QRectF(window->frameGeometry()));
        EXPECT_EQ(fake.appeared, std::vector<QUuid>{id});
        controller.closeWithoutConfirmation();
    }
}

TEST(LogWindowController, SavedFrameIsRestoredOnceAndLaterMovesAreRecorded)
{
    FakeHost fake;
    const QRect area = availableArea();
    fake.saved = WindowFrameCodable{double(area.x() + 20), double(area.y() + 30), 500, 400};
    LogWindowController controller(QUuid::createUuid(), fake.hooks());
    QMainWindow *window = controller.platformWindow();

    // Moves the window before it is shown, to a place other than the saved one, so the restore
    // that follows has something to override.
    window->move(area.x() + 7, area.y() + 7);
    EXPECT_TRUE(fake.recorded.empty()) << "moves before the first showing are not recorded";

    controller.showWindow();
    EXPECT_EQ(window->frameGeometry(), QRect(area.x() + 20, area.y() + 30, 500, 400));
    EXPECT_TRUE(controller.recordsFrameChanges());

    // Drops the frames recorded while showing, so the checks below can only be met by the resize.
    fake.recorded.clear();
    window->resize(600, 450);
    ASSERT_FALSE(fake.recorded.empty());
    EXPECT_EQ(fake.recorded.back().width, window->frameGeometry().width());
    EXPECT_EQ(fake.recorded.back().height, window->frameGeometry().height());

    window->resize(100, 100);
    EXPECT_EQ(window->size(), QSize(425, 360)) << "resizing stops at the minimum";

    // Shown again after a close: same window, last frame, no second restore.
    controller.closeWithoutConfirmation();
    // A decoy: if the second showing restored again, the window would take this frame instead of
    // keeping its last one.
    fake.saved = WindowFrameCodable{0, 0, 900, 900};
    const QRect last = window->frameGeometry();
    controller.showWindow();
    EXPECT_EQ(window->frameGeometry(), last);
    controller.closeWithoutConfirmation();
}

TEST(LogWindowController, SavedFrameOnNoScreenIsBroughtOntoTheMainScreen)
{
    FakeHost fake;
    const QRect area = availableArea();
    // Starts 5000 pixels beyond the right edge, so no part of it is on the main screen. The
    // position is replaced by a centred one, but the 500 by 400 size is kept.
    fake.saved = WindowFrameCodable{double(area.right() + 5000), 0, 500, 400};
    LogWindowController controller(QUuid::createUuid(), fake.hooks());
    controller.showWindow();
    EXPECT_EQ(controller.platformWindow()->frameGeometry().center(), area.center());
    EXPECT_EQ(controller.platformWindow()->frameGeometry().size(), QSize(500, 400));
    controller.closeWithoutConfirmation();
}

TEST(LogWindowController, CloseGoesThroughTheCoordinatorsAnswer)
{
    struct Case {
        const char *what;
        bool allow;
        bool terminating;
        bool expectClosed;
        bool expectDidClose;
    };
    // The columns are the answer, whether the application is terminating, and whether the window
    // should close and report that it did. During termination the window still closes, but no
    // session is closed and windowDidClose stays silent.
    const Case cases[] = {
        {"declined (cancel in the save prompt)", false, false, false, false},
        {"allowed", true, false, true, true},
        {"allowed during termination", true, true, true, false},
    };
    for (const Case &c : cases) {
        FakeHost fake;
        fake.allowClose = c.allow;
        fake.terminating = c.terminating;
        const QUuid id = QUuid::createUuid();
        LogWindowController controller(id, fake.hooks());
        controller.showWindow();
        fake.recorded.clear();
        controller.performClose();
        // Termination bypasses the question altogether, so the count stays at 0 there rather than
        // being asked and allowed.
        const int asked = c.terminating ? 0 : 1;
        EXPECT_EQ(fake.asked, asked) << c.what;
        EXPECT_EQ(controller.platformWindow()->isVisible(), !c.expectClosed) << c.what;
        EXPECT_EQ(fake.closedSessions.size(), c.allow && !c.terminating ? 1u : 0u) << c.what;
        EXPECT_EQ(fake.didClose.size(), c.expectDidClose ? 1u : 0u) << c.what;
        // A close that goes through records the frame once more, even during termination; a
        // declined one records nothing.
        EXPECT_EQ(fake.recorded.empty(), !c.expectClosed) << c.what << ": last frame recorded";
        EXPECT_TRUE(controller.hasWindow()) << "the window is kept after closing";
        // In the declined case the window is still open here, so this also shows that the forced
        // close does not consult the answer.
        controller.closeWithoutConfirmation();
        EXPECT_EQ(fake.asked, asked) << c.what << ": closing without confirmation asks nothing";
    }
}

TEST(LogWindowController, EveryWindowIsFurnishedOnceWithWhatItCarries)
{
    int furnished = 0;
    LogWindowHost host;
    host.furnishWindow = [&](QMainWindow &window) {
        ++furnished;
        window.menuBar()->addMenu(QStringLiteral("&File"));
    };
    LogWindowController controller(QUuid::createUuid(), host);
    controller.showWindow();
    // Rebinding keeps the same QMainWindow. Furnishing it again would add a second File menu,
    // which the action count below would reveal.
    controller.rebind(QUuid::createUuid());
    EXPECT_EQ(furnished, 1);
    EXPECT_EQ(controller.platformWindow()->menuBar()->actions().size(), 1);
    controller.closeWithoutConfirmation();
}

TEST(LogWindowController, MissingRegistryAndCoordinatorAllowTheCloseAndRecordNothing)
{
    // With no hooks set, the controller has to fall back by itself: default size, and a close that
    // nobody can refuse.
    LogWindowController controller(QUuid::createUuid(), LogWindowHost{});
    controller.showWindow();
    EXPECT_EQ(controller.platformWindow()->size(), QSize(1200, 720));
    controller.performClose();
    EXPECT_FALSE(controller.platformWindow()->isVisible());
}

TEST(LogWindowController, RebindKeepsTheFrameAndReplacesTheRootView)
{
    FakeHost fake;
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    LogWindowController controller(first, fake.hooks());
    controller.showWindow();
    const QRect frame = controller.platformWindow()->frameGeometry();
    controller.rebind(second);
    EXPECT_EQ(controller.windowID(), second);
    EXPECT_EQ(
        controller.platformWindow()->objectName(), second.toString(QUuid::WithoutBraces).toUpper());
    // RecordingRootView has no Q_OBJECT macro, so qobject_cast cannot be used on it.
    auto *view = dynamic_cast<RecordingRootView *>(controller.platformWindow()->centralWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowID(), second);
    EXPECT_EQ(controller.platformWindow()->frameGeometry(), frame);
    // The first view is not reported again, and the second one is reported although the window was
    // already visible when it was put in.
    EXPECT_EQ(fake.appeared, (std::vector<QUuid>{first, second}));
    controller.closeWithoutConfirmation();
}

} // namespace
