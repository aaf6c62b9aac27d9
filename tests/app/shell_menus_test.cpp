/*
 * Drives ShellMenus through recording handlers and compares the menus it builds with expected item
 * texts. MenuHarness stands in for the application: a triggered action ends up in calls or opened,
 * and a read of the saved windows leaves its limit in limitsAsked. Counting those reads shows when
 * the menus go back to the store. Changes to the saved list reach the menus on the next event loop
 * turn or when a menu is about to show, so the tests call savedWindowsChanged() and then process
 * events before looking.
 */
#include "app/ShellMenus.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The handlers capture this, so a harness has to stay at the address where it was built for as
// long as its menus can call back.
struct MenuHarness {
    std::vector<QString> calls;
    // Ids passed by the saved window items, kept apart from calls because that handler takes an
    // argument.
    std::vector<QUuid> opened;
    std::vector<SavedWindowMenuEntry> saved;
    // One entry per read of the saved windows, so its size is the number of reads so far.
    std::vector<int> limitsAsked;
    QAction *checkForUpdates = new QAction(QStringLiteral("Check for Updates…"));
    std::unique_ptr<ShellMenus> menus;

    MenuHarness()
    {
        const auto record = [this](const char *name) {
            // The inner lambda copies the name pointer, which stays valid because the callers pass
            // string literals.
            return [this, name] { calls.emplace_back(QString::fromLatin1(name)); };
        };
        WindowFileCommandHandlers file{
            record("newWindow"),
            record("saveWindow"),
            [this](const QUuid &id) { opened.push_back(id); },
            record("manageSavedWindows"),
            record("duplicateWindow"),
            record("openLogSource"),
            [this](int limit) {
                // The whole list is returned whatever the limit, so a menu that shows fewer
                // entries must have cut them itself.
                limitsAsked.push_back(limit);
                return saved;
            },
        };
        menus = std::make_unique<ShellMenus>(file,
            ApplicationCommandHandlers{record("about"), record("settings"), record("quit")},
            checkForUpdates);
    }
};

// The visible shape of a menu: item texts, "-" for separators, ">" before submenus, and "(off)"
// after disabled items.
std::vector<QString> shape(const QMenu *menu)
{
    std::vector<QString> out;
    for (const QAction *action : menu->actions()) {
        // Separators are tested first, then submenus, so the "(off)" mark is added only to
        // ordinary items; a disabled submenu would still read as ">" and its title.
        if (action->isSeparator())
            out.emplace_back(QStringLiteral("-"));
        else if (action->menu())
            out.emplace_back(QStringLiteral(">") + action->text());
        else
            out.emplace_back(
                action->text() + (action->isEnabled() ? QString() : QStringLiteral("(off)")));
    }
    return out;
}

// Finds a direct child menu by its exact title and gives nullptr when there is none; deeper levels
// are not searched.
QMenu *submenu(const QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

TEST(ShellMenus, ApplicationAndFileMenusInTheirOrderWithTheirKeys)
{
    MenuHarness h;
    QMenuBar bar;
    h.menus->populate(&bar);
    ASSERT_EQ(bar.actions().size(), 2);
    const QMenu *application = bar.actions()[0]->menu();
    const QMenu *file = bar.actions()[1]->menu();
    EXPECT_EQ(shape(application),
        (std::vector<QString>{
            "About Quillmere", "Check for Updates…", "-", "Settings…", "-", "Quit Quillmere"}));
    EXPECT_EQ(shape(file),
        (std::vector<QString>{"New Window", "Save Window…", ">Open Saved Window",
            "Manage Saved Windows…", "Duplicate Window", "-", "Open Log Source…"}));

    struct Key {
        QAction *action;
        QKeySequence expected;
    };
    // An empty QKeySequence states that the action must have no shortcut, so adding one to those
    // three actions fails here as well.
    for (const Key &key : {Key{h.menus->newWindowAction(), QKeySequence("Ctrl+N")},
             Key{h.menus->saveWindowAction(), QKeySequence("Ctrl+S")},
             Key{h.menus->duplicateWindowAction(), QKeySequence("Ctrl+Shift+N")},
             Key{h.menus->quitAction(), QKeySequence("Ctrl+Q")},
             Key{h.menus->settingsAction(), QKeySequence("Ctrl+,")},
             Key{h.menus->manageSavedWindowsAction(), QKeySequence()},
             Key{h.menus->openLogSourceAction(), QKeySequence()},
             Key{h.menus->checkForUpdatesAction(), QKeySequence()}}) {
        EXPECT_EQ(key.action->shortcut(), key.expected) << key.action->text().toStdString();
        EXPECT_TRUE(key.action->isEnabled());
    }
}

TEST(ShellMenus, EveryItemCallsItsCommand)
{
    MenuHarness h;
    for (QAction *action : {h.menus->newWindowAction(), h.menus->saveWindowAction(),
             h.menus->manageSavedWindowsAction(), h.menus->duplicateWindowAction(),
             h.menus->openLogSourceAction(), h.menus->aboutAction(), h.menus->settingsAction(),
             h.menus->quitAction()})
        action->trigger();
    // The vector compares order and length too, so an action that called its command twice, or
    // called a neighbour's, would fail.
    EXPECT_EQ(h.calls,
        (std::vector<QString>{"newWindow", "saveWindow", "manageSavedWindows", "duplicateWindow",
            "openLogSource", "about", "settings", "quit"}));
}

TEST(ShellMenus, OpenSavedWindowListsTheRecentOnesOrAPlaceholder)
{
    MenuHarness h;
    QMenuBar bar;
    h.menus->populate(&bar);
    // Index 1 is the File menu, after the application menu.
    QMenu *saved = submenu(bar.actions()[1]->menu(), "Open Saved Window");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(
        shape(saved), (std::vector<QString>{"No saved windows(off)", "-", "All Saved Windows…"}));
    // Filling the menu took one read, and it asked for ten entries.
    EXPECT_EQ(h.limitsAsked, std::vector<int>{10});

    for (int i = 0; i < 12; ++i)
        h.saved.push_back({QUuid::createUuid(), QStringLiteral("Saved %1").arg(i)});
    // Changing h.saved alone tells the menus nothing; this call schedules the refresh and
    // processEvents() lets it run.
    h.menus->savedWindowsChanged();
    QCoreApplication::processEvents();
    const auto items = shape(saved);
    ASSERT_EQ(items.size(), 12u); // ten windows, a separator and "All Saved Windows…"
    EXPECT_EQ(items.front(), QStringLiteral("Saved 0"));
    EXPECT_EQ(items[9], QStringLiteral("Saved 9"));
    EXPECT_EQ(items.back(), QStringLiteral("All Saved Windows…"));

    // The first entries follow the order of the list, so action 3 is "Saved 3" and must hand over
    // the id of h.saved[3].
    saved->actions()[3]->trigger();
    EXPECT_EQ(h.opened, std::vector<QUuid>{h.saved[3].id});
    saved->actions().back()->trigger();
    EXPECT_EQ(h.calls, std::vector<QString>{"manageSavedWindows"});
}

// Reading the saved windows is shared: five menus and five change notices cost one read at the
// start and one more on the next turn, not one for each menu or notice.
TEST(ShellMenus, ManyChangesOfTheSavedWindowsAreReadOnceForAllMenus)
{
    MenuHarness h;
    std::vector<std::unique_ptr<QMenuBar>> bars;
    for (int window = 0; window < 5; ++window) {
        bars.push_back(std::make_unique<QMenuBar>());
        h.menus->populate(bars.back().get());
        // As a launch does: each reopened saved window changes the list.
        h.saved.push_back({QUuid::createUuid(), QStringLiteral("Saved %1").arg(window)});
        // The event loop does not run inside this loop, so the five notices pile up into a single
        // pending refresh.
        h.menus->savedWindowsChanged();
    }
    EXPECT_EQ(h.limitsAsked.size(), 1u) << "only the first menu reads at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(h.limitsAsked.size(), 2u);
    for (const auto &bar : bars) {
        // Five entries, though the last bars were filled before the later windows were added: the
        // shared refresh reached the bars filled early as well as the late ones.
        EXPECT_EQ(shape(submenu(bar->actions()[1]->menu(), "Open Saved Window")).size(), 7u)
            << "five windows, a separator and \"All Saved Windows…\"";
    }

    // A menu opened before the next turn reads the new list, and the pending refresh does not.
    h.saved.clear();
    // This notice leaves a refresh pending, and no events are processed before the menu is opened
    // below.
    h.menus->savedWindowsChanged();
    QMenu *first = submenu(bars.front()->actions()[1]->menu(), "Open Saved Window");
    // Emitting the signal by hand stands for the user opening the menu, without putting a popup on
    // the screen.
    emit first->aboutToShow();
    EXPECT_EQ(
        shape(first), (std::vector<QString>{"No saved windows(off)", "-", "All Saved Windows…"}));
    QCoreApplication::processEvents();
    // The count goes from 2 to 3 for the opening alone; a fourth read would mean the pending
    // refresh repeated work already done.
    EXPECT_EQ(h.limitsAsked.size(), 3u);
}

TEST(ShellMenus, SavedWindowNamesShowAsTyped)
{
    MenuHarness h;
    // The name holds both characters that QAction text treats specially in a menu: "&" marks a
    // mnemonic, and a tab starts the shortcut column.
    h.saved = {{QUuid::createUuid(), QStringLiteral("R&D\tnight")}};
    QMainWindow window;
    h.menus->populate(window.menuBar());
    QMenu *saved = submenu(window.menuBar()->actions()[1]->menu(), "Open Saved Window");
    ASSERT_NE(saved, nullptr);
    QAction *item = saved->actions().front();
    // The ampersand is doubled and the tab becomes a space, so "R&D", tab, "night" is stored as
    // "R&&D night".
    EXPECT_EQ(item->text(), QStringLiteral("R&&D night"));
    // A single "&" would have become a mnemonic and vanished from the label.
    EXPECT_EQ(QAction(item->text()).iconText(), QStringLiteral("R&D night"));
    // Without the replaced tab, "night" could be shown as if it were a key.
    EXPECT_TRUE(item->shortcut().isEmpty());
}

TEST(ShellMenus, EachWindowHasItsOwnMenusOverSharedActions)
{
    MenuHarness h;
    auto first = std::make_unique<QMenuBar>();
    QMenuBar second;
    h.menus->populate(first.get());
    h.menus->populate(&second);
    // Pointer equality: both File menus hold the very same New Window action, so a change of its
    // state shows in both windows.
    EXPECT_EQ(first->actions()[1]->menu()->actions().front(),
        second.actions()[1]->menu()->actions().front());

    // Menus of a closed window are forgotten; the others still follow the saved windows.
    first.reset();
    // The first bar is already destroyed here, so the refresh must skip its menus and still update
    // the second bar.
    h.saved = {{QUuid::createUuid(), QStringLiteral("Kept")}};
    h.menus->savedWindowsChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(submenu(second.actions()[1]->menu(), "Open Saved Window")->actions().front()->text(),
        QStringLiteral("Kept"));

    // The same shortcut reaches the one shared action from any window.
    QMainWindow window;
    h.menus->populate(window.menuBar());
    window.show();
    // Shortcuts are matched against the active window, so the key press has to wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    // One entry, although the action now sits in two menu bars: the press ran the command once.
    EXPECT_EQ(h.calls, std::vector<QString>{"newWindow"});
}

} // namespace
