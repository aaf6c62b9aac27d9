/*
 * Tests AppCoordinator together with real Qt log windows, while the store, streams, clock and save
 * prompt are fakes. A QtWindows object builds the coordinator over those fakes; tests open windows
 * through the coordinator, find the QMainWindow by its ID and act on it as a user would. Results
 * are then read from both sides: the widget's visibility, title and central view, and the
 * coordinator's registrations and documents. An edit has to pass the fake clock's save delay
 * before the tests expect a close to prompt.
 */
#include "support/CoordinatorHarness.h"

#include "app/LogWindowControllers.h"
#include "views/window/WindowView.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

// The coordinator with real Qt log windows over CoordinatorFakes.
struct QtWindows : CoordinatorFakes {
    // Left empty, the prompt answers cancel, so an unexpected prompt keeps the window open instead
    // of discarding its edits.
    std::optional<WindowDiscardDecision> answer;
    int furnished = 0;
    // Declared last and so destroyed first, while the members and inherited fakes that its
    // handlers refer to still exist.
    std::unique_ptr<AppCoordinator> coordinator;

    QtWindows()
    {
        AppCoordinator::Handlers handlers;
        handlers.runSaveWindowAlert
            = [this](const QString &) { return answer.value_or(WindowDiscardDecision::cancel); };
        coordinator = std::make_unique<AppCoordinator>(
            store, lister, [] { return std::make_shared<FakeLogStreamer>(); }, sessionServices(),
            qtLogWindowControllers([this](QMainWindow &) { ++furnished; }), settings, handlers);
    }

    // Closes the windows a test left open. Members are destroyed after this body, so the
    // coordinator can still deal with each close.
    ~QtWindows()
    {
        for (const QUuid &id : coordinator->open().windowIDs())
            coordinator->open().closeWindow(id);
    }

    static QMainWindow *window(const QUuid &id) { return qtLogWindow(id); }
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
    // The frame must already be in the document although the window was neither moved nor resized:
    // showing it is enough to record one.
    EXPECT_EQ(app.coordinator->open().registeredViewModel(id)->document().windowFrame,
        std::optional<WindowFrameCodable>(WindowFrameCodable{double(window->frameGeometry().x()),
            double(window->frameGeometry().y()), double(window->frameGeometry().width()),
            double(window->frameGeometry().height())}));
}

TEST(QtWindowRegistry, ClosingAnEditedWindowFollowsTheSavePromptsAnswer)
{
    struct Case {
        WindowDiscardDecision answer;
        bool closes;
    };
    // Save is expected to leave the window open, just as cancel does, because a name has to be
    // given first. What sets it apart is the pending save request checked at the end.
    for (const Case c :
        {Case{WindowDiscardDecision::cancel, false}, Case{WindowDiscardDecision::discard, true},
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
        // Moves the manual clock past the save delay, so the edit is no longer waiting for its
        // delayed save and no real time passes.
        app.scheduler.advance(WindowViewModel::saveDelay);
        // Without this precondition the close would not prompt, and the answer under test would
        // never be used.
        ASSERT_TRUE(app.coordinator->windowNeedsSavePrompt(*shown))
            << rawValue(c.answer).toStdString();

        app.answer = c.answer;
        QMainWindow *window = app.window(*shown);
        ASSERT_NE(window, nullptr);
        // Closes the widget itself, as the title bar button would, so the request has to reach the
        // coordinator through the window.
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
    // Must come before the close. It marks the closing as part of a quit, so the document is kept
    // and still counts as open at quit.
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

namespace {

TEST(QtWindowRegistry, WindowKeepsItsViewAndTitleFollowsTheDocumentAsItsSessionChangesIt)
{
    struct Case {
        const char *change;
        std::function<void(AppCoordinator &, WindowViewModel &)> apply;
    };
    FieldConfig networking;
    networking.subsystem = QStringLiteral("com.example.net");
    const Case cases[] = {
        {"rename",
            [](AppCoordinator &c, WindowViewModel &m) {
                // Both special sequences are in the name on purpose: Qt treats "[*]" in a window
                // title as the place for the modified mark, and "&" often marks a mnemonic.
                ASSERT_TRUE(c.renameWindow(m.document().id, QStringLiteral("Checkout & Pay [*]")));
            }},
        {"source",
            [](AppCoordinator &c, WindowViewModel &m) {
                c.applySimulator({QStringLiteral("UDID-1"), QStringLiteral("Pixel Phone"),
                                     QStringLiteral("iOS 17.2")},
                    m.document().id, true);
            }},
        {"base filter",
            [&](AppCoordinator &, WindowViewModel &m) {
                ASSERT_EQ(m.applyBaseFilter(networking, false), std::nullopt);
            }},
    };
    for (const Case &c : cases) {
        QtWindows app;
        const QUuid id = app.coordinator->newWindow();
        app.coordinator->chooseBlankSource(id);
        WindowViewModel *model = app.coordinator->open().registeredViewModel(id);
        ASSERT_NE(model, nullptr) << c.change;
        QMainWindow *window = app.window(id);
        ASSERT_NE(window, nullptr) << c.change;
        auto *view = qobject_cast<WindowView *>(window->centralWidget());
        ASSERT_NE(view, nullptr) << c.change;

        c.apply(*app.coordinator, *model);
        // Lets queued updates run before the title is read.
        QCoreApplication::processEvents();
        // Comparing pointers catches a view that was rebuilt with equal content, which would lose
        // the state the old widget held.
        EXPECT_EQ(window->centralWidget(), view) << c.change;
        // The title shows the name as typed: "[*]" is no modified mark.
        EXPECT_EQ(window->windowTitle(), WindowView::windowTitleFor(model->document().name))
            << c.change;
    }
}

} // namespace
