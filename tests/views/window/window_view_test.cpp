#include "support/CoordinatorHarness.h"

#include "views/window/LanesGridView.h"
#include "views/window/SheetHost.h"
#include "views/window/WindowView.h"

#include <QApplication>
#include <QMainWindow>
#include <QShowEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A window view in a window of its own, over the coordinator harness.
struct ViewHarness : CoordinatorHarness {
    std::unique_ptr<QMainWindow> window;
    WindowView *view = nullptr;

    WindowView &show(const QUuid &id)
    {
        window = std::make_unique<QMainWindow>();
        window->setObjectName(id.toString(QUuid::WithoutBraces).toUpper());
        view = new WindowView(id, *coordinator, settings);
        window->setCentralWidget(view);
        window->resize(1000, 700);
        window->show();
        view->refreshNow();
        return *view;
    }

    // A configured live window, registered but not yet shown.
    QUuid liveWindow()
    {
        const QUuid id = coordinator->newWindow();
        coordinator->chooseBlankSource(id);
        return id;
    }
};

TEST(WindowView, TitleShowsTheWindowNameVerbatim)
{
    ViewHarness h;
    const QUuid id = h.liveWindow();
    const QString name = QStringLiteral("<b>Rock</b> & Roll [*]");
    ASSERT_TRUE(h.coordinator->renameWindow(id, name));
    h.show(id);
    h.window->setWindowModified(true);
    EXPECT_EQ(h.window->windowTitle(), QStringLiteral("<b>Rock</b> & Roll [*][*]"));
    // What the desktop is given: a doubled "[*]" is shown as one, no modified mark in its place.
    ASSERT_NE(h.window->windowHandle(), nullptr);
    EXPECT_EQ(h.window->windowHandle()->title(), name);

    ASSERT_TRUE(h.coordinator->renameWindow(id, QStringLiteral("Plain")));
    h.view->refreshNow();
    EXPECT_EQ(h.window->windowTitle(), QStringLiteral("Plain"));
}

TEST(WindowView, AWindowWithoutASessionClosesItselfOnceShown)
{
    ViewHarness h;
    const QUuid id = h.liveWindow();
    const QUuid gone = QUuid::createUuid();
    WindowView &view = h.show(gone);
    EXPECT_EQ(view.lanesGrid(), nullptr);
    // Closing goes through the registry; an ID it does not know closes nothing else.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(h.open().isRegistered(id));
}

TEST(WindowView, AppearLogicRunsOncePerViewNotAtEveryShow)
{
    ViewHarness h;
    const QUuid id = h.liveWindow();
    WindowViewModel *model = h.model(id);
    ASSERT_NE(model, nullptr);
    h.show(id);
    ASSERT_TRUE(h.coordinator->frontmostSessionID() == id);
    // The user pauses every lane; hiding and showing the window again must not resume them.
    model->pauseAll(false);
    h.settings.setWindowReopenPlayState(WindowReopenPlayState::playAll);
    h.coordinator->setFrontmostSessionID(std::nullopt);
    h.window->hide();
    h.window->show();
    QCoreApplication::processEvents();
    for (const LaneModel &lane : model->document().lanes)
        EXPECT_TRUE(lane.isPaused) << lane.title.toStdString();
    EXPECT_EQ(h.coordinator->frontmostSessionID(), std::nullopt);
}

} // namespace
