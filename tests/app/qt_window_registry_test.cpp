#include "app/AppCoordinator.h"
#include "app/LogWindowControllers.h"
#include "app/WindowView.h"
#include "storage/AppSettings.h"
#include "storage/UserDefaults.h"
#include "support/FakeLogStreamer.h"
#include "support/FakeSimulatorLister.h"
#include "support/InMemoryWindowStateStore.h"
#include "support/ManualScheduler.h"
#include "support/SessionFakes.h"

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The coordinator with real Qt log windows over in-memory documents and a manual clock.
struct QtWindows {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    InMemoryWindowStateStore store;
    FakeSimulatorLister lister;
    ManualScheduler scheduler;
    FakeSessionSettings sessionSettings;
    FakeEnvironment environment;
    FakeClipboard clipboard;
    std::optional<WindowDiscardDecision> answer;
    int furnished = 0;
    std::unique_ptr<AppCoordinator> coordinator;

    QtWindows()
    {
        WindowViewModel::Services services;
        services.scheduler = &scheduler;
        services.settings = &sessionSettings;
        services.environment = &environment;
        services.clipboard = &clipboard;
        AppCoordinator::Handlers handlers;
        handlers.runSaveWindowAlert = [this](const QString &) {
            return answer.value_or(WindowDiscardDecision::cancel);
        };
        coordinator = std::make_unique<AppCoordinator>(
            store, lister, [] { return std::make_shared<FakeLogStreamer>(); }, services,
            qtLogWindowControllers([this](QMainWindow &) { ++furnished; }), settings, handlers);
    }

    ~QtWindows()
    {
        for (const QUuid &id : coordinator->open().windowIDs())
            coordinator->open().closeWindow(id);
    }

    QMainWindow *window(const QUuid &id)
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == id.toString(QUuid::WithoutBraces).toUpper())
                return qobject_cast<QMainWindow *>(widget);
        }
        return nullptr;
    }
};

TEST(QtWindowRegistry, NewWindowIsShownWithItsViewAndFramedAndItsViewAppearedOnce)
{
    QtWindows app;
    const QUuid id = app.coordinator->newWindow();
    QMainWindow *window = app.window(id);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(1200, 720));
    EXPECT_EQ(app.furnished, 1);
    auto *view = qobject_cast<WindowView *>(window->centralWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowID(), id);
    // The first showing made it frontmost and, awaiting setup, opened its source picker.
    EXPECT_EQ(app.coordinator->frontmostSessionID(), std::optional<QUuid>(id));
    EXPECT_EQ(app.coordinator->windowPickerSessionID(), std::optional<QUuid>(id));
    ASSERT_TRUE(app.coordinator->open().registeredViewModel(id));
    EXPECT_EQ(app.coordinator->open().registeredViewModel(id)->document().windowFrame,
              std::optional<WindowFrameCodable>(WindowFrameCodable{
                  double(window->frameGeometry().x()), double(window->frameGeometry().y()),
                  double(window->frameGeometry().width()),
                  double(window->frameGeometry().height())}));
}

TEST(QtWindowRegistry, ClosingAnEditedWindowFollowsTheSavePromptsAnswer)
{
    struct Case {
        WindowDiscardDecision answer;
        bool closes;
    };
    for (const Case c : {Case{WindowDiscardDecision::cancel, false},
                         Case{WindowDiscardDecision::discard, true},
                         Case{WindowDiscardDecision::save, false}}) {
        QtWindows app;
        const QUuid id = app.coordinator->newWindow();
        app.coordinator->chooseBlankSource(id);
        // Choosing the source may give the window a new ID; there is one window either way.
        ASSERT_EQ(app.coordinator->open().windowIDs().size(), 1);
        const std::optional<QUuid> shown = app.coordinator->open().windowIDs().front();
        WindowViewModel *model = app.coordinator->open().registeredViewModel(*shown);
        ASSERT_NE(model, nullptr);
        model->rename(app.store.nextUntitledName());
        app.scheduler.advance(WindowViewModel::saveDelay);
        ASSERT_TRUE(app.coordinator->windowNeedsSavePrompt(*shown)) << rawValue(c.answer).toStdString();

        app.answer = c.answer;
        QMainWindow *window = app.window(*shown);
        ASSERT_NE(window, nullptr);
        window->close();
        EXPECT_EQ(window->isVisible(), !c.closes) << rawValue(c.answer).toStdString();
        EXPECT_EQ(app.coordinator->open().isRegistered(*shown), !c.closes)
            << rawValue(c.answer).toStdString();
        if (c.answer == WindowDiscardDecision::save) {
            EXPECT_EQ(app.coordinator->saveWindowLayoutSessionID(), shown);
        }
    }
}

} // namespace

namespace {

TEST(QtWindowRegistry, WindowsClosingAtQuitKeepTheirDocumentsAndOpenAtQuitMark)
{
    QtWindows app;
    const QUuid id = app.coordinator->newWindow();
    app.coordinator->open().prepareForTermination();
    QMainWindow *window = app.window(id);
    ASSERT_NE(window, nullptr);
    window->close();
    EXPECT_FALSE(window->isVisible());
    const QList<WindowState> open = app.store.windowsOpenAtQuit();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.front().id, id);
    EXPECT_TRUE(open.front().windowFrame.has_value());
}

} // namespace
