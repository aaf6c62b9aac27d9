/*
 * Shows a real main window over the coordinator harness and checks that the window and its lane
 * grid keep each other up to date. The fixture fills the window with lanes and looks the grid up
 * among the view's children. The test then scrolls the grid, resizes a lane and moves the drawer,
 * reading most outcomes from the grid's render token.
 */
#include "support/CoordinatorHarness.h"

#include "views/grid/HorizontalLaneGridScrollView.h"
#include "views/grid/LaneCanvasAffordance.h"
#include "views/window/LanesGridView.h"
#include "views/window/WindowView.h"

#include <QMainWindow>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A configured live window with many lanes on screen, over the coordinator harness.
struct WindowWithLanes : CoordinatorHarness {
    QUuid id;
    WindowViewModel *session = nullptr;
    // Destroyed before the harness base, so the widgets do not outlive the coordinator they were
    // given.
    std::unique_ptr<QMainWindow> window;
    LanesGridView *view = nullptr;
    HorizontalLaneGridScrollView *grid = nullptr;

    WindowWithLanes()
    {
        id = coordinator->newWindow();
        coordinator->chooseBlankSource(id);
        session = model(id);
        window = std::make_unique<QMainWindow>();
        auto *root = new WindowView(id, *coordinator, settings);
        window->setCentralWidget(root);
        window->resize(1000, 800);
        window->show();
        root->refreshNow();
        QCoreApplication::processEvents();
        // Tops up to six visible lanes whatever the blank source starts with; the column count in
        // the test depends on it.
        while (session->visibleLanes().size() < 6)
            coordinator->addLane(id);
        QCoreApplication::processEvents();
        view = root->lanesGrid();
        grid = view ? view->findChild<HorizontalLaneGridScrollView *>() : nullptr;
    }
};

TEST(LaneGridInTheWindow, TheWindowsStateReachesTheGridAndTheGridsOffsetTheWindow)
{
    WindowWithLanes w;
    ASSERT_NE(w.grid, nullptr);
    ASSERT_TRUE(w.grid->renderToken().has_value());
    EXPECT_EQ(w.grid->renderToken()->columns.size(), 6);
    EXPECT_NE(w.view->findChild<LaneGridAddLaneAffordance *>(), nullptr);

    w.grid->setScrollOffsetX(400);
    EXPECT_EQ(w.view->gridScrollOffsetX(), 400);

    const QUuid lane = w.session->visibleLanes().front().id;
    w.view->onResizePreview(lane, 420);
    EXPECT_FALSE(w.grid->allowsScrolling());
    EXPECT_EQ(w.grid->renderToken()->columns.front().width, 420);
    w.view->onResizeEnded(lane, 420);
    EXPECT_TRUE(w.grid->allowsScrolling());
    // Runs what the end of the resize queued, to show that the width of 420 outlasts the preview.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.grid->renderToken()->columns.front().width, 420);

    w.view->setLogDetailDrawerOpen(true);
    EXPECT_EQ(w.grid->renderToken()->logBottomInset, w.view->drawerEffectiveHeight());
    EXPECT_TRUE(w.grid->renderToken()->detailDrawerOpen);
    // Counted once the drawer is open, so just the two height changes could add to it.
    const int updates = w.grid->documentView()->hostUpdateCount();
    w.view->setLogDetailDrawerHeight(150);
    w.view->setLogDetailDrawerHeight(160);
    EXPECT_EQ(w.grid->renderToken()->logBottomInset, 160);
    EXPECT_EQ(w.grid->documentView()->hostUpdateCount(), updates)
        << "resizing the drawer renders no column";
}

} // namespace
