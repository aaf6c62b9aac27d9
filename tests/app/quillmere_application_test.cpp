#include "support/CoordinatorHarness.h"

#include "app/LogWindowControllers.h"
#include "app/QuillmereAppDelegate.h"
#include "app/QuillmereApplication.h"
#include "app/ShellMenus.h"
#include "model/LogCellTypography.h"
#include "shell/AppCoordinator.h"
#include "shell/StatusFooterMessages.h"
#include "shell/UpdateCoordinator.h"
#include "storage/WindowStateStore.h"
#include "support/FakeLogStreamer.h"
#include "support/FakeUpdater.h"
#include "support/ManualScheduler.h"
#include "support/MemoryDefaults.h"
#include "views/window/ManageSavedLayoutsSheet.h"
#include "views/window/SheetHost.h"
#include "views/window/WindowView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

// The whole application over a temporary store folder and defaults file, with
// the dialogs answered from queues (Cancel when one runs out), a manual clock
// and fake streams. Launching again makes a new application on the same
// folders, as the next start of the program would.
struct Launch {
    QTemporaryDir home;
    ManualScheduler scheduler;
    MemoryDefaults updateDefaults;
    StatusFooterMessages footer;
    FakeUpdater *updater = nullptr;
    UpdateCoordinator updates{UpdateCoordinator::Services{
        &updateDefaults,
        QStringLiteral("1.0"),
        [this](UpdaterDelegate &delegate) {
            auto made = std::make_unique<FakeUpdater>(delegate);
            updater = made.get();
            return made;
        },
        &footer,
        nullptr,
        [] { return 0.5; },
    }};
    std::deque<WindowDiscardDecision> alertAnswers;
    QStringList alertNames;
    // What the user does in the name prompt, one answer a Save or Cancel: a name is saved under,
    // none cancels. The prompt stays up while a save fails, so the next answer goes to it.
    std::deque<std::optional<QString>> nameAnswers;
    // Each Save Window sheet as it came up: its window and the name it proposed.
    struct NameRequest {
        QUuid windowID;
        QString proposedName;
        QWidget *window = nullptr;
    };
    QList<NameRequest> nameRequests;
    // Run just before each Save in the name prompt, and after each that failed.
    std::function<void()> beforeSaving;
    std::function<void()> afterFailedSave;
    // What the prompt showed under the name after each failed save.
    QList<std::optional<QString>> saveFailures;
    // What the user does in Manage Saved Windows…; nothing when empty.
    std::function<void(ManageSavedLayoutsSheet &)> manageSavedWindows;
    int abouts = 0;
    QList<QPointer<QWidget>> askedSheets;
    inline static Launch *current = nullptr;
    QList<int> exits;
    // Ends the event loop as the application does, for tests that run it.
    bool exitEndsEventLoop = false;
    std::unique_ptr<QuillmereApplication> app;
    // Used instead of the store over `storeFolder` when set.
    WindowStateStoreProtocol *store = nullptr;

    QString storeFolder() const { return home.filePath(QStringLiteral("sessions")); }

    QuillmereApplication &launch()
    {
        app.reset();
        QuillmereApplication::Setup setup;
        setup.storeFolder = storeFolder();
        setup.store = store;
        setup.defaultsFile = home.filePath(QStringLiteral("defaults.json"));
        setup.dialogs.saveAlert = [this](const QString &name) {
            alertNames.append(name);
            return next(alertAnswers, WindowDiscardDecision::cancel);
        };
        setup.dialogs.chooseLogArchive = [] { return std::optional<QString>(); };
        setup.dialogs.about = [this] { ++abouts; };
        setup.launch = LaunchEnvironment{};
        setup.scheduler = &scheduler;
        setup.logStreamers = [] { return std::make_shared<FakeLogStreamer>(); };
        setup.updates = &updates;
        setup.exit = [this](int status) {
            exits.append(status);
            if (exitEndsEventLoop)
                QCoreApplication::exit(status);
        };
        current = this;
        app = std::make_unique<QuillmereApplication>(std::move(setup));
        app->delegate().finishLaunching();
        settle();
        return *app;
    }

    template <typename T> static T next(std::deque<T> &answers, T fallback)
    {
        if (answers.empty())
            return fallback;
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }

    ~Launch()
    {
        app.reset();
        if (current == this)
            current = nullptr;
    }

    // Queued work (the windows' sheets, tabbing, released windows) and window-system
    // events; then the user answers the sheets that are up.
    static void settle()
    {
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            if (!current || !current->answerOneSheet())
                return;
        }
    }

    static void pump()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Answers the first sheet that is up in a log window, as the user would: the Save Window
    // sheet from `nameAnswers` (one Save or Cancel each), Manage Saved Windows through
    // `manageSavedWindows` and then its Close. False when no sheet waits for an answer.
    bool answerOneSheet()
    {
        AppCoordinator &c = coordinator();
        for (const QUuid &id : windowIDs()) {
            QMainWindow *window = qtLogWindow(id);
            auto *view = window ? qobject_cast<WindowView *>(window->centralWidget()) : nullptr;
            if (!view || !window->isVisible())
                continue;
            if (const QPointer<QWidget> sheet = view->sheet(WindowSheet::saveWindow)) {
                if (!askedSheets.contains(sheet)) {
                    askedSheets.append(sheet);
                    auto *field = sheet->findChild<QLineEdit *>();
                    nameRequests.append({id, field ? field->text() : QString(), window});
                }
                const std::optional<QString> name = next(nameAnswers, std::optional<QString>());
                if (!name) {
                    view->sheetHost()->dismiss(sheet, SheetDismissal::byUser);
                    return true;
                }
                if (beforeSaving)
                    beforeSaving();
                sheet->findChild<QLineEdit *>()->setText(*name);
                for (QPushButton *button : sheet->findChildren<QPushButton *>()) {
                    if (button->text() == QStringLiteral("Save"))
                        button->click();
                }
                pump();
                if (sheet && sheet->isVisible() && c.saveWindowLayoutSessionID() == id) {
                    const WindowViewModel *saved = model(id);
                    saveFailures.append(saved ? saved->saveError() : std::nullopt);
                    if (afterFailedSave)
                        afterFailedSave();
                }
                return true;
            }
            if (const QPointer<QWidget> sheet = view->sheet(WindowSheet::manageSavedWindows)) {
                if (auto *manage = qobject_cast<ManageSavedLayoutsSheet *>(sheet.data());
                    manage && manageSavedWindows) {
                    manageSavedWindows(*manage);
                    pump();
                }
                if (sheet && view->sheetHost()->isPresenting(sheet))
                    view->sheetHost()->dismiss(sheet, SheetDismissal::byUser);
                return true;
            }
        }
        return false;
    }

    AppCoordinator &coordinator() const { return app->coordinator(); }
    OpenWindows &open() const { return app->coordinator().open(); }
    WindowViewModel *model(const QUuid &id) const { return open().registeredViewModel(id); }
    QList<QUuid> windowIDs() const { return open().windowIDs(); }

    // The only window, as a launch with nothing to restore opens it.
    QUuid onlyWindow() const
    {
        const QList<QUuid> ids = windowIDs();
        return ids.size() == 1 ? ids.front() : QUuid();
    }

    QList<QUuid> visibleWindowIDs() const
    {
        QList<QUuid> ids;
        for (const QUuid &id : windowIDs()) {
            if (QMainWindow *window = qtLogWindow(id); window && window->isVisible())
                ids.append(id);
        }
        return ids;
    }

    std::optional<WindowState> stored(const QUuid &id) const
    {
        return WindowStateStore(storeFolder()).load(id);
    }

    void put(const WindowState &document) const
    {
        ASSERT_TRUE(WindowStateStore(storeFolder()).save(document).has_value());
    }
};

QRect frameOf(const WindowFrameCodable &frame)
{
    return QRectF(frame.x, frame.y, frame.width, frame.height).toRect();
}

QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

bool activate(const QUuid &id)
{
    QMainWindow *window = qtLogWindow(id);
    if (!window)
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

QMenu *menuNamed(const QList<QAction *> &actions, const QString &title)
{
    for (QAction *action : actions) {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

QMenu *fileMenu(const QUuid &id)
{
    QMainWindow *window = qtLogWindow(id);
    return window ? menuNamed(window->menuBar()->actions(), ShellMenuTexts::fileMenu) : nullptr;
}

QMenu *savedWindowsMenu(const QUuid &id)
{
    QMenu *file = fileMenu(id);
    return file ? menuNamed(file->actions(), ShellMenuTexts::openSavedWindow) : nullptr;
}

QAction *fileItem(const QUuid &id, const QString &text)
{
    if (QMenu *file = fileMenu(id)) {
        for (QAction *action : file->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

// The saved-window items as the menu shows them ("&" is no mnemonic), disabled
// ones marked.
QStringList shownItems(QMenu *menu)
{
    QStringList items;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        items.append(
            action->iconText() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    }
    return items;
}

QAction *itemShown(QMenu *menu, const QString &shown)
{
    for (QAction *action : menu->actions()) {
        if (action->iconText() == shown)
            return action;
    }
    return nullptr;
}

WindowState storedWithFrame(
    const QString &name, bool openAtQuit, bool saved, const WindowFrameCodable &frame)
{
    WindowState document = storedDocument(name, openAtQuit, saved);
    document.windowFrame = frame;
    return document;
}

TEST(QuillmereApplication, LaunchWithoutDocumentsOpensOneNewWindowWithItsMenusAndRegistersFonts)
{
    Launch l;
    l.launch();
    const QUuid id = l.onlyWindow();
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(l.visibleWindowIDs(), QList<QUuid>{id});
    EXPECT_TRUE(l.open().isAwaitingSetup(id));
    EXPECT_EQ(l.coordinator().windowPickerSessionID(), std::optional<QUuid>(id));
    ASSERT_NE(fileMenu(id), nullptr);
    EXPECT_NE(fileItem(id, ShellMenuTexts::newWindow), nullptr);
    ASSERT_NE(l.updater, nullptr);
    EXPECT_EQ(l.updater->startCount, 1);

    const LogCellTypography::FontRegistration &fonts = LogCellTypography::bundledFontRegistration();
    EXPECT_FALSE(fonts.loaded.isEmpty());
    const auto face = LogCellTypography::postScriptName(LogCellTypographyPreset::JetBrainsMono);
    ASSERT_TRUE(face.has_value());
    EXPECT_TRUE(LogCellTypography::isBundledFaceLoadable(*face));
    // The windows opened before the fonts were there ask for theirs again.
    EXPECT_GT(l.coordinator().logCellTypographyRevision(), 0);
}

TEST(QuillmereApplication, LaunchWithStoredDocumentsBringsBackTheWindowsOpenAtQuitAtTheirFrames)
{
    Launch l;
    const QRect area = availableArea();
    const WindowState first = storedWithFrame(QStringLiteral("Untitled Window 1"), true, false,
        {double(area.x() + 20), double(area.y() + 30), 500, 400});
    const WindowState second = storedWithFrame(QStringLiteral("Checkout"), true, true,
        {double(area.x() + 60), double(area.y() + 70), 520, 410});
    const WindowState closed = storedWithFrame(QStringLiteral("Archived"), false, true,
        {double(area.x() + 10), double(area.y() + 10), 600, 450});
    for (const WindowState &document : {first, second, closed})
        l.put(document);

    l.launch();
    QList<QUuid> shown = l.visibleWindowIDs();
    std::sort(shown.begin(), shown.end());
    QList<QUuid> expected{first.id, second.id};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    for (const WindowState &document : {first, second}) {
        QMainWindow *window = qtLogWindow(document.id);
        ASSERT_NE(window, nullptr) << document.name.toStdString();
        EXPECT_EQ(window->frameGeometry(), frameOf(*document.windowFrame))
            << document.name.toStdString();
        ASSERT_NE(l.model(document.id), nullptr);
        EXPECT_EQ(l.model(document.id)->document().name, document.name);
    }
    // A saved window not open at quit stays on disk, closed.
    EXPECT_FALSE(l.open().isRegistered(closed.id));
    EXPECT_TRUE(l.stored(closed.id).has_value());
}

// The documents of the store over a folder, counting how many it reads and decodes.
class CountingStore final : public WindowStateStoreProtocol {
public:
    explicit CountingStore(const QString &folder)
        : files(folder)
    {
    }

    std::optional<WindowState> load(const QUuid &id) const override
    {
        ++decoded;
        return files.load(id);
    }
    QList<StoredWindowState> loadStored() const override
    {
        QList<StoredWindowState> documents = files.loadStored();
        decoded += int(documents.size());
        return documents;
    }
    QList<QUuid> storedWindowIDs() const override { return files.storedWindowIDs(); }
    std::expected<void, StoreError> save(const WindowState &document) override
    {
        return files.save(document);
    }
    std::expected<void, StoreError> remove(const QUuid &id) override { return files.remove(id); }

    mutable int decoded = 0;

private:
    WindowStateStore files;
};

// Every restored saved window changes the list that the File menus show; reading that list
// for every change and every menu made a launch cost the cube of the windows.
TEST(QuillmereApplication, LaunchReadsTheDocumentsInProportionToTheRestoredSavedWindows)
{
    std::map<int, int> decodedAtLaunch;
    for (const int windows : {8, 16}) {
        Launch l;
        CountingStore counting(l.storeFolder());
        for (int i = 0; i < windows; ++i)
            l.put(storedDocument(QStringLiteral("Saved %1").arg(i), true, true));
        l.store = &counting;
        l.launch();
        ASSERT_EQ(l.visibleWindowIDs().size(), windows);
        decodedAtLaunch[windows] = counting.decoded;
        // The menus still list the saved windows (at most ten) once the launch has settled.
        QMenu *menu = savedWindowsMenu(l.visibleWindowIDs().back());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(shownItems(menu).size(), std::min(windows, 10) + 1) << windows;
        l.app.reset();
    }
    // Twice the windows: about twice the reading (the cubic launch read eight times as much).
    EXPECT_LE(decodedAtLaunch[16], decodedAtLaunch[8] * 5 / 2)
        << decodedAtLaunch[8] << " documents read for 8 windows, " << decodedAtLaunch[16]
        << " for 16";
}

// Each File command, chosen in a window's menu, acts on the active log window,
// not on the window that was opened last.
TEST(QuillmereApplication, FileCommandsActOnTheFrontmostWindow)
{
    struct Context {
        Launch &l;
        QUuid front; // configured with the default lanes, made active
        QUuid other; // opened last, awaiting setup
        QList<QUuid> before;
    };
    struct Case {
        QString item;
        std::function<void(Launch &)> prepare;
        std::function<void(const Context &)> check;
    };
    const auto added = [](const Context &c) {
        QList<QUuid> now = c.l.windowIDs();
        for (const QUuid &id : c.before)
            now.removeAll(id);
        return now;
    };
    const Case cases[] = {
        {ShellMenuTexts::newWindow, {},
            [&](const Context &c) {
                const QList<QUuid> created = added(c);
                ASSERT_EQ(created.size(), 1);
                EXPECT_TRUE(c.l.open().isAwaitingSetup(created.front()));
                EXPECT_EQ(c.l.visibleWindowIDs().size(), 3);
                EXPECT_EQ(c.l.coordinator().windowPickerSessionID(),
                    std::optional<QUuid>(created.front()));
            }},
        {ShellMenuTexts::saveWindow,
            [](Launch &l) { l.nameAnswers.push_back(QStringLiteral("Ops & Logs")); },
            [&](const Context &c) {
                ASSERT_EQ(c.l.nameRequests.size(), 1);
                const Launch::NameRequest &asked = c.l.nameRequests.front();
                EXPECT_EQ(asked.windowID, c.front);
                EXPECT_EQ(asked.proposedName, QStringLiteral("Saved Window 1"));
                EXPECT_EQ(asked.window, qtLogWindow(c.front));
                const auto saved = c.l.stored(c.front);
                ASSERT_TRUE(saved.has_value());
                EXPECT_TRUE(saved->isSavedLayout);
                EXPECT_EQ(saved->name, QStringLiteral("Ops & Logs"));
                EXPECT_FALSE(c.l.stored(c.other)->isSavedLayout);
                EXPECT_EQ(c.l.coordinator().saveWindowLayoutSessionID(), std::nullopt);
                // Every window's submenu lists it at once, shown as typed.
                for (const QUuid &id : {c.front, c.other}) {
                    QMenu *menu = savedWindowsMenu(id);
                    ASSERT_NE(menu, nullptr);
                    EXPECT_NE(itemShown(menu, QStringLiteral("Ops & Logs")), nullptr)
                        << shownItems(menu).join(u'|').toStdString();
                }
            }},
        {ShellMenuTexts::saveWindow, {}, // the prompt cancelled
            [&](const Context &c) {
                ASSERT_EQ(c.l.nameRequests.size(), 1);
                EXPECT_EQ(c.l.nameRequests.front().windowID, c.front);
                EXPECT_FALSE(c.l.stored(c.front)->isSavedLayout);
                EXPECT_EQ(c.l.coordinator().saveWindowLayoutSessionID(), std::nullopt);
            }},
        {ShellMenuTexts::duplicateWindow, {},
            [&](const Context &c) {
                const QList<QUuid> created = added(c);
                ASSERT_EQ(created.size(), 1);
                const WindowState &copy = c.l.model(created.front())->document();
                const WindowState &source = c.l.model(c.front)->document();
                ASSERT_FALSE(source.lanes.isEmpty());
                ASSERT_EQ(copy.lanes.size(), source.lanes.size());
                EXPECT_EQ(
                    copy.lanes.front().title, source.lanes.front().title + QStringLiteral(" copy"));
                EXPECT_TRUE(c.l.visibleWindowIDs().contains(created.front()));
            }},
        {ShellMenuTexts::openLogSource, {},
            [&](const Context &c) {
                EXPECT_EQ(c.l.windowIDs(), c.before);
                EXPECT_EQ(c.l.coordinator().windowPickerSessionID(), std::optional<QUuid>(c.front));
                EXPECT_TRUE(c.l.coordinator().windowPickerIsSwitchFlow());
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        Launch l;
        l.launch();
        const QUuid front = l.onlyWindow();
        ASSERT_FALSE(front.isNull());
        l.coordinator().chooseBlankSource(front);
        ASSERT_NE(fileItem(front, ShellMenuTexts::newWindow), nullptr);
        fileItem(front, ShellMenuTexts::newWindow)->trigger();
        Launch::settle();
        ASSERT_EQ(l.windowIDs().size(), 2);
        const QUuid other
            = l.windowIDs().front() == front ? l.windowIDs().back() : l.windowIDs().front();
        ASSERT_TRUE(activate(front));
        Launch::settle();
        if (c.prepare)
            c.prepare(l);

        const QList<QUuid> before = l.windowIDs();
        QAction *item = fileItem(other, c.item);
        ASSERT_NE(item, nullptr);
        item->trigger();
        Launch::settle();
        c.check({l, front, other, before});
    }
}

TEST(QuillmereApplication, OpenSavedWindowListsTheSavedWindowsAsTypedAndOpensTheChosenOne)
{
    Launch l;
    l.launch();
    const QUuid id = l.onlyWindow();
    QMenu *menu = savedWindowsMenu(id);
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    EXPECT_EQ(shownItems(menu),
        (QStringList{ShellMenuTexts::noSavedWindows + QStringLiteral(" (off)"),
            QStringLiteral("All Saved Windows…")}));

    const WindowState saved = storedDocument(QStringLiteral("R&D\tnightly"), false, true);
    l.put(saved);
    emit menu->aboutToShow();
    EXPECT_EQ(shownItems(menu),
        (QStringList{QStringLiteral("R&D nightly"), QStringLiteral("All Saved Windows…")}));
    QAction *item = itemShown(menu, QStringLiteral("R&D nightly"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    Launch::settle();
    EXPECT_TRUE(l.visibleWindowIDs().contains(saved.id));
    ASSERT_NE(l.model(saved.id), nullptr);
    EXPECT_EQ(l.model(saved.id)->document().name, saved.name);
}

// A saved window opened from the File menu is open like any other: the quit saves its last
// edit, and the next launch brings it back.
TEST(QuillmereApplication, ASavedWindowOpenedFromTheMenuIsSavedAtQuitAndRestored)
{
    Launch l;
    const WindowState saved = storedDocument(QStringLiteral("Nightly"), false, true);
    l.put(saved);
    l.launch();
    QMenu *menu = savedWindowsMenu(l.onlyWindow());
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QAction *item = itemShown(menu, QStringLiteral("Nightly"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    Launch::settle();
    ASSERT_NE(l.model(saved.id), nullptr);
    EXPECT_TRUE(l.stored(saved.id)->wasOpenAtQuit);
    // An edit still waiting for its save when the user quits.
    ASSERT_TRUE(l.model(saved.id)->rename(QStringLiteral("Nightly build")));

    l.app->menus().quitAction()->trigger();
    Launch::settle();
    EXPECT_EQ(l.exits, QList<int>{0});
    const auto stored = l.stored(saved.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->name, QStringLiteral("Nightly build"));
    EXPECT_TRUE(stored->isSavedLayout);
    EXPECT_TRUE(stored->wasOpenAtQuit);

    l.launch();
    EXPECT_TRUE(l.visibleWindowIDs().contains(saved.id));
    ASSERT_NE(l.model(saved.id), nullptr);
    EXPECT_EQ(l.model(saved.id)->document().name, QStringLiteral("Nightly build"));
}

TEST(QuillmereApplication, ManageSavedWindowsOpensAndDeletesAndThenTheActiveWindowCountsAgain)
{
    Launch l;
    const WindowState beta = storedDocument(QStringLiteral("Beta"), false, true);
    const WindowState alpha = storedDocument(QStringLiteral("alpha"), false, true);
    l.put(beta);
    l.put(alpha);
    l.launch();
    const QUuid first = l.onlyWindow();

    bool sheetUp = false;
    QStringList listed;
    QStringList afterDeleting;
    l.manageSavedWindows = [&](ManageSavedLayoutsSheet &sheet) {
        sheetUp = l.coordinator().showManageSavedLayouts();
        for (const ManageSavedLayoutsSheet::Row &row : sheet.rows())
            listed.append(row.name);
        sheet.deleteButton(beta.id)->click();
        for (const ManageSavedLayoutsSheet::Row &row : sheet.rows())
            afterDeleting.append(row.name);
        sheet.openButton(alpha.id)->click();
    };
    QAction *manage = fileItem(first, ShellMenuTexts::manageSavedWindows);
    ASSERT_NE(manage, nullptr);
    manage->trigger();
    Launch::settle();
    EXPECT_TRUE(sheetUp);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("alpha"), QStringLiteral("Beta")}));
    EXPECT_EQ(afterDeleting, QStringList{QStringLiteral("alpha")});
    EXPECT_FALSE(l.stored(beta.id).has_value());
    EXPECT_TRUE(l.visibleWindowIDs().contains(alpha.id));
    EXPECT_FALSE(l.coordinator().showManageSavedLayouts());

    // The window opened from the sheet came last; the active one is the one saved.
    ASSERT_TRUE(activate(first));
    Launch::settle();
    fileItem(first, ShellMenuTexts::saveWindow)->trigger();
    Launch::settle();
    ASSERT_EQ(l.nameRequests.size(), 1);
    EXPECT_EQ(l.nameRequests.front().windowID, first);
}

// Quitting saves every window open at that moment; the next launch brings them
// all back, where they were.
TEST(QuillmereApplication, QuitFromTheMenuOrCtrlQSavesTheOpenWindowsAndTheNextLaunchRestoresThem)
{
    struct Case {
        const char *how;
        std::function<void(const QUuid &window)> quit;
    };
    const Case cases[] = {
        {"menu",
            [](const QUuid &window) {
                QMainWindow *w = qtLogWindow(window);
                ASSERT_NE(w, nullptr);
                QMenu *application
                    = menuNamed(w->menuBar()->actions(), ShellMenuTexts::applicationMenu);
                ASSERT_NE(application, nullptr);
                for (QAction *action : application->actions()) {
                    if (action->text() == ShellMenuTexts::quit)
                        action->trigger();
                }
            }},
        {"Ctrl+Q",
            [](const QUuid &window) {
                ASSERT_TRUE(activate(window));
                QTest::keyClick(qtLogWindow(window), Qt::Key_Q, Qt::ControlModifier);
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        Launch l;
        l.launch();
        const QUuid first = l.onlyWindow();
        l.coordinator().chooseBlankSource(first);
        const QUuid second = l.coordinator().newWindow();
        Launch::settle();
        // Frames that are all on the screen (the offscreen screen is smaller than a
        // new window).
        qtLogWindow(first)->move(availableArea().topLeft() + QPoint(5, 10));
        qtLogWindow(second)->move(availableArea().topLeft() + QPoint(15, 25));
        Launch::settle();
        std::map<QUuid, QRect> frames;
        for (const QUuid &id : {first, second})
            frames[id] = qtLogWindow(id)->frameGeometry();

        c.quit(first);
        Launch::settle();
        EXPECT_EQ(l.exits, QList<int>{0});
        EXPECT_TRUE(l.alertNames.isEmpty());
        for (const QUuid &id : {first, second}) {
            const auto stored = l.stored(id);
            ASSERT_TRUE(stored.has_value());
            EXPECT_TRUE(stored->wasOpenAtQuit);
            ASSERT_TRUE(stored->windowFrame.has_value());
            EXPECT_EQ(frameOf(*stored->windowFrame), frames[id]);
        }

        l.launch();
        QList<QUuid> shown = l.visibleWindowIDs();
        std::sort(shown.begin(), shown.end());
        QList<QUuid> expected{first, second};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        for (const QUuid &id : {first, second})
            EXPECT_EQ(qtLogWindow(id)->frameGeometry(), frames[id]);
    }
}

// The answers a user can give when an edited window is about to go: the save
// alert's, and for "save" the name prompt's.
struct SaveAnswers {
    const char *what;
    WindowDiscardDecision alert;
    std::optional<QString> name;

    // The window may go: not kept, or saved under a name.
    bool letsGo() const { return alert == WindowDiscardDecision::discard || name.has_value(); }
};

const SaveAnswers saveAnswers[] = {
    {"cancel", WindowDiscardDecision::cancel, std::nullopt},
    {"don't save", WindowDiscardDecision::discard, std::nullopt},
    {"save, named", WindowDiscardDecision::save, QStringLiteral("Kept")},
    {"save, prompt cancelled", WindowDiscardDecision::save, std::nullopt},
};

// Gives the window a source and an unsaved edit, and queues the answers to its
// prompts.
void editAndAnswer(Launch &l, const QUuid &id, const SaveAnswers &answers)
{
    l.coordinator().chooseBlankSource(id);
    ASSERT_TRUE(l.model(id)->rename(QStringLiteral("Untitled Window 7")));
    l.scheduler.advance(WindowViewModel::saveDelay);
    ASSERT_TRUE(l.coordinator().windowNeedsSavePrompt(id));
    l.alertAnswers.push_back(answers.alert);
    l.nameAnswers.push_back(answers.name);
}

// A window with unsaved edits asks before it closes; "save" goes on to the name
// prompt, and the window closes once it is saved under the name given.
TEST(QuillmereApplication, ClosingAnEditedWindowFollowsTheSaveAlertAndTheNamePrompt)
{
    for (const SaveAnswers &c : saveAnswers) {
        SCOPED_TRACE(c.what);
        Launch l;
        l.launch();
        const QUuid keep = l.onlyWindow();
        const QUuid id = l.coordinator().newWindow();
        editAndAnswer(l, id, c);

        qtLogWindow(id)->close();
        Launch::settle();
        EXPECT_EQ(l.alertNames, QStringList{QStringLiteral("Untitled Window 7")});
        EXPECT_EQ(l.nameRequests.size(), c.alert == WindowDiscardDecision::save ? 1 : 0);
        EXPECT_EQ(l.visibleWindowIDs().contains(id), !c.letsGo());
        EXPECT_EQ(l.open().isRegistered(id), !c.letsGo());
        EXPECT_EQ(l.coordinator().saveWindowLayoutSessionID(), std::nullopt);
        const auto stored = l.stored(id);
        EXPECT_EQ(stored && stored->isSavedLayout && stored->name == c.name, c.name.has_value());
        // Another window was open, so none of this quits.
        EXPECT_TRUE(l.exits.isEmpty());
        EXPECT_TRUE(l.visibleWindowIDs().contains(keep));
    }
}

// A quit with an edited window open waits for its save: named, the quit goes
// on; cancelled, the application stays, and the next quit asks again.
TEST(QuillmereApplication, QuitWithAnEditedWindowWaitsForItsSave)
{
    for (const SaveAnswers &c : saveAnswers) {
        SCOPED_TRACE(c.what);
        Launch l;
        l.launch();
        const QUuid id = l.onlyWindow();
        editAndAnswer(l, id, c);

        l.app->menus().quitAction()->trigger();
        Launch::settle();
        EXPECT_EQ(l.alertNames.size(), 1);
        EXPECT_EQ(l.exits, c.letsGo() ? QList<int>{0} : QList<int>{});
        EXPECT_FALSE(l.app->delegate().quitController().isAwaitingReply());
        if (c.name) {
            const auto stored = l.stored(id);
            ASSERT_TRUE(stored.has_value());
            EXPECT_EQ(stored->name, *c.name);
            EXPECT_TRUE(stored->isSavedLayout);
            EXPECT_TRUE(stored->wasOpenAtQuit);
        }
        if (!c.letsGo()) {
            EXPECT_TRUE(l.visibleWindowIDs().contains(id));
            l.alertAnswers.push_back(WindowDiscardDecision::discard);
            l.app->menus().quitAction()->trigger();
            Launch::settle();
            EXPECT_EQ(l.exits, QList<int>{0});
        }
    }
}

// A save that fails in the name prompt keeps the prompt up with the failure under the name;
// the close or quit that waits for it goes on with the user's next answer: once a save
// succeeds, or not at all when the prompt is cancelled.
TEST(QuillmereApplication, AFailedSaveInTheNamePromptKeepsTheCloseOrQuitWaiting)
{
    struct Case {
        const char *what;
        bool quit; // else the window is closed
        std::optional<QString> retry;
    };
    const Case cases[] = {
        {"quit, saved on retry", true, QStringLiteral("Kept")},
        {"quit, cancelled after the failure", true, std::nullopt},
        {"close, saved on retry", false, QStringLiteral("Kept")},
        {"close, cancelled after the failure", false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Launch l;
        l.launch();
        const QUuid keep = l.onlyWindow();
        const QUuid id = c.quit ? keep : l.coordinator().newWindow();
        editAndAnswer(l, id, {"save", WindowDiscardDecision::save, QStringLiteral("Kept")});
        l.nameAnswers.push_back(c.retry);
        // The first save finds the store's folder gone; it is back for the user's next answer.
        const QString folder = l.storeFolder();
        const QString away = folder + QStringLiteral(".away");
        const auto restoreFolder = qScopeGuard([&] {
            if (QDir(away).exists())
                QDir().rename(away, folder);
        });
        bool failed = false;
        bool waitedAfterFailure = false;
        l.beforeSaving = [&] {
            if (!failed) {
                ASSERT_TRUE(QDir().rename(folder, away));
            }
        };
        l.afterFailedSave = [&] {
            failed = true;
            // Nothing has gone ahead, and nothing was dropped, while the prompt shows the failure.
            waitedAfterFailure = l.exits.isEmpty() && l.open().isRegistered(id)
                && l.coordinator().saveWindowLayoutSessionID() == std::optional<QUuid>(id)
                && l.coordinator().pendingSaveAction()
                    == (c.quit ? PendingSaveAction::terminate : PendingSaveAction::closeWindow)
                && l.app->delegate().quitController().isAwaitingReply() == c.quit;
            ASSERT_TRUE(QDir().rename(away, folder));
        };

        if (c.quit)
            l.app->menus().quitAction()->trigger();
        else
            qtLogWindow(id)->close();
        Launch::settle();

        EXPECT_EQ(l.saveFailures,
            QList<std::optional<QString>>{QStringLiteral("Couldn\u2019t save this window.")});
        EXPECT_TRUE(waitedAfterFailure);
        EXPECT_EQ(l.coordinator().saveWindowLayoutSessionID(), std::nullopt);
        EXPECT_EQ(l.coordinator().pendingSaveAction(), std::nullopt);
        EXPECT_FALSE(l.app->delegate().quitController().isAwaitingReply());
        EXPECT_EQ(l.exits, c.quit && c.retry ? QList<int>{0} : QList<int>{});
        EXPECT_EQ(l.open().isRegistered(id), !c.retry.has_value() || c.quit);
        const auto stored = l.stored(id);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->isSavedLayout, c.retry.has_value());
        if (c.retry) {
            EXPECT_EQ(stored->name, *c.retry);
        } else {
            EXPECT_TRUE(l.model(id)->hasUserEdits());
        }
        EXPECT_TRUE(l.visibleWindowIDs().contains(keep) || (c.quit && c.retry));
    }
}

TEST(QuillmereApplication, ClosingTheLastWindowQuits)
{
    // As the program sets itself up: Qt does not end the event loop by itself,
    // the delegate does.
    const bool qtQuits = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const auto restore
        = qScopeGuard([qtQuits] { QGuiApplication::setQuitOnLastWindowClosed(qtQuits); });
    Launch l;
    l.exitEndsEventLoop = true;
    l.launch();
    const QUuid first = l.onlyWindow();
    const QUuid second = l.coordinator().newWindow();
    Launch::settle();

    QTimer::singleShot(0, qApp, [&] {
        qtLogWindow(first)->close();
        Launch::settle();
        EXPECT_TRUE(l.exits.isEmpty()) << "a window is still open";
        qtLogWindow(second)->close();
    });
    // Only a bound on a broken quit path; the loop ends as soon as the
    // application exits.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    bound.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(l.exits, QList<int>{0});
}

} // namespace
