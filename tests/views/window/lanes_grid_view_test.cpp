#include "support/CoordinatorHarness.h"
#include "support/LogEventSamples.h"

#include "shell/StatusFooterMessages.h"
#include "shell/UpdateCoordinator.h"
#include "support/FakeUpdater.h"
#include "support/MemoryDefaults.h"
#include "views/window/LanesGridView.h"
#include "views/window/SheetHost.h"
#include "views/window/WindowView.h"

#include <QAbstractAnimation>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

// A configured live window with its view on screen, over the coordinator harness.
struct GridHarness : CoordinatorHarness {
    QUuid id;
    WindowViewModel *session = nullptr;
    std::unique_ptr<QMainWindow> window;
    WindowView *root = nullptr;
    LanesGridView *grid = nullptr;

    explicit GridHarness(QSize size = {1000, 1000})
    {
        id = coordinator->newWindow();
        coordinator->chooseBlankSource(id);
        session = model(id);
        window = std::make_unique<QMainWindow>();
        window->setObjectName(id.toString(QUuid::WithoutBraces).toUpper());
        root = new WindowView(id, *coordinator, settings);
        window->setCentralWidget(root);
        window->resize(size);
        window->show();
        root->refreshNow();
        grid = root->lanesGrid();
    }

    QUuid firstLane() const { return session->visibleLanes().front().id; }
    qint64 scrollToken(const QUuid &lane) const
    {
        return session->laneScrollToLiveToken().value(lane, 0);
    }
    QToolButton *detailsToggle() const
    {
        return grid->findChild<QToolButton *>(QStringLiteral("detailsToggle"));
    }
    // Puts an entry into every lane that takes it and returns its ID.
    QString ingest(const QString &id)
    {
        LogEventSample sample;
        sample.id = id;
        sample.micros = 1000;
        sample.messageType = QStringLiteral("error");
        sample.message = id;
        session->enqueue(sample.ptr());
        scheduler.advance(WindowViewModel::flushDelay);
        scheduler.runDue();
        return id;
    }
};

TEST(LanesGridView, OpeningOrClosingTheDrawerRescrollsFollowedLanesAtOnceAnd220msLater)
{
    GridHarness h;
    ASSERT_NE(h.grid, nullptr);
    const QUuid lane = h.firstLane();
    h.session->startFollowing(lane);
    for (const bool open : {true, false}) {
        const qint64 before = h.scrollToken(lane);
        h.detailsToggle()->click();
        EXPECT_EQ(h.grid->isLogDetailDrawerOpen(), open);
        EXPECT_EQ(h.scrollToken(lane), before + 1) << open;
        h.scheduler.advance(219ms);
        EXPECT_EQ(h.scrollToken(lane), before + 1) << open;
        h.scheduler.advance(1ms);
        EXPECT_EQ(h.scrollToken(lane), before + 2) << open;
    }
    // A view that goes before its second pass leaves nothing behind.
    h.detailsToggle()->click();
    const qint64 before = h.scrollToken(lane);
    h.window.reset();
    h.scheduler.advance(1s);
    EXPECT_EQ(h.scrollToken(lane), before);
}

TEST(LanesGridView, DrawerHeightIsTheStoredHeightWithinTheWindowsBounds)
{
    GridHarness h;
    h.grid->setLogDetailDrawerOpen(true);
    const auto resizeTo = [&](int height) {
        h.grid->resize(h.grid->width(), height);
        QCoreApplication::processEvents();
    };
    resizeTo(1000);
    EXPECT_DOUBLE_EQ(h.grid->drawerEffectiveHeight(), 220);
    resizeTo(300);
    EXPECT_DOUBLE_EQ(h.grid->logDetailDrawerHeight(), 180);
    EXPECT_DOUBLE_EQ(h.grid->drawerEffectiveHeight(), 180);
    resizeTo(1000);
    EXPECT_DOUBLE_EQ(h.grid->drawerEffectiveHeight(), 180);
    // The handle's reports are taken as they come; a taller drawer then shows within bounds.
    resizeTo(1000);
    h.grid->setLogDetailDrawerHeight(500);
    EXPECT_DOUBLE_EQ(h.grid->drawerEffectiveHeight(), 500);
}

TEST(LanesGridView, OpenDrawerPinsTheSelectionAndClosingForgetsIt)
{
    GridHarness h;
    const QUuid lane = h.firstLane();
    const QString first = h.ingest(QStringLiteral("A-1"));
    const QString second = h.ingest(QStringLiteral("A-2"));
    ASSERT_EQ(h.session->visibleEvents(h.session->visibleLanes().front()).size(), 2);

    // Open with nothing selected: the drawer shows its empty state.
    h.grid->setLogDetailDrawerOpen(true);
    EXPECT_FALSE(h.grid->detailDrawerSelection().has_value());
    // Selecting while open shows the entry.
    h.session->setSelectedLog(WindowLogSelection{lane, first});
    ASSERT_TRUE(h.grid->detailDrawerSelection().has_value());
    EXPECT_EQ(h.grid->detailDrawerSelection()->event->id, first);
    // A selection that does not resolve keeps the pinned entry.
    h.session->setSelectedLog(WindowLogSelection{lane, QStringLiteral("gone")});
    ASSERT_TRUE(h.grid->detailDrawerSelection().has_value());
    EXPECT_EQ(h.grid->detailDrawerSelection()->event->id, first);
    // Clearing the selection empties the drawer, pins or not.
    h.session->setSelectedLog(std::nullopt);
    EXPECT_FALSE(h.grid->detailDrawerSelection().has_value());
    // Closed, then reopened: the then-current selection is pinned.
    h.grid->setLogDetailDrawerOpen(false);
    h.session->setSelectedLog(WindowLogSelection{lane, second});
    h.grid->setLogDetailDrawerOpen(true);
    ASSERT_TRUE(h.grid->detailDrawerSelection().has_value());
    EXPECT_EQ(h.grid->detailDrawerSelection()->event->id, second);
}

TEST(LanesGridView, FooterShowsTheSaveErrorInsteadOfTheAdvice)
{
    GridHarness h;
    auto *error = h.grid->findChild<QLabel *>(QStringLiteral("saveError"));
    auto *advice = h.grid->findChild<QWidget *>(QStringLiteral("footerAdviceSlot"));
    ASSERT_NE(error, nullptr);
    ASSERT_NE(advice, nullptr);
    h.settings.setStatusFooterTipsEnabled(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(advice->isVisible());
    EXPECT_FALSE(error->isVisible());

    h.store.saveError = StoreError{StoreError::Kind::writing, QStringLiteral("disk full")};
    h.session->saveNow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), WindowViewModel::saveErrorText);
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_FALSE(advice->isVisible());

    // Without tips, and no update to tell of, the footer's trailing part is empty.
    h.store.saveError.reset();
    h.session->saveNow();
    h.settings.setStatusFooterTipsEnabled(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(error->isVisible());
    EXPECT_FALSE(advice->isVisible());
}

TEST(LanesGridView, TheSessionsRequestOpensTheBaseFilterSheetOnceAndClosingItLeavesNoFocus)
{
    GridHarness h;
    h.session->onOpenBaseFilterSheet();
    h.session->onOpenBaseFilterSheet();
    SheetHost *sheets = h.root->sheetHost();
    ASSERT_EQ(sheets->sheets().size(), 1);
    EXPECT_TRUE(h.grid->isBaseFilterSheetShown());
    sheets->dismiss(sheets->topSheet(), SheetDismissal::byUser);
    EXPECT_FALSE(h.grid->isBaseFilterSheetShown());
    if (QWidget *active = QApplication::activeWindow()) {
        EXPECT_EQ(active->focusWidget(), nullptr);
    }
}

// Every timer registered with the event loop for the window's objects, and every animation
// running in it.
int liveTimers(QWidget *window)
{
    int count = 0;
    QList<QObject *> objects = window->findChildren<QObject *>();
    objects.append(window);
    for (QObject *object : objects) {
        count += int(QAbstractEventDispatcher::instance()->registeredTimers(object).size());
        if (auto *animation = qobject_cast<QAbstractAnimation *>(object))
            count += animation->state() == QAbstractAnimation::Running ? 1 : 0;
    }
    return count;
}

TEST(LanesGridView, AnIdleWindowRunsNoTimer)
{
    GridHarness h;
    // A window waiting for its base filter pulses the Base Filter pill; once it has one, nothing
    // moves.
    FieldConfig narrowing;
    narrowing.subsystem = QStringLiteral("com.example");
    ASSERT_EQ(h.session->applyBaseFilter(narrowing, false), std::nullopt);
    // The new filter's save.
    h.scheduler.advance(1s);
    h.root->refreshNow();
    QCoreApplication::processEvents();
    EXPECT_EQ(liveTimers(h.window.get()), 0);
    EXPECT_EQ(h.scheduler.pendingCount(), 0u);

    // The drawer's animation and second re-scroll run while it moves, then stop.
    h.detailsToggle()->click();
    EXPECT_GT(h.scheduler.pendingCount(), 0u);
    h.scheduler.advance(1s);
    for (auto *animation : h.window->findChildren<QAbstractAnimation *>())
        animation->setCurrentTime(animation->totalDuration());
    EXPECT_EQ(liveTimers(h.window.get()), 0);
    EXPECT_EQ(h.scheduler.pendingCount(), 0u);
}

TEST(LanesGridView, CheckForUpdatesAsksTheApplicationsUpdaterOnlyOnceThereIsOne)
{
    MemoryDefaults defaults;
    StatusFooterMessages footer;
    FakeUpdater *made = nullptr;
    UpdateCoordinator updates{UpdateCoordinator::Services{&defaults, QStringLiteral("1.0"),
        [&](UpdaterDelegate &delegate) {
            auto updater = std::make_unique<FakeUpdater>(delegate);
            made = updater.get();
            return updater;
        },
        &footer, nullptr, [] { return 0.5; }}};
    UpdateCoordinator::setApplication(nullptr);
    checkForUpdates(); // no coordinator: nothing
    UpdateCoordinator::setApplication(&updates);
    checkForUpdates(); // no updater yet: nothing
    EXPECT_EQ(made, nullptr);
    updates.startUpdater();
    ASSERT_NE(made, nullptr);
    checkForUpdates();
    EXPECT_EQ(made->checkCount, 1);
    UpdateCoordinator::setApplication(nullptr);
}

} // namespace
