/*
 * Creates one set of actions and puts them into the menus of each window, so a command behaves the
 * same wherever it is chosen. populate() builds a window's menus and remembers its saved-windows
 * submenu. All those submenus are filled from one cached list, which refreshSavedWindows() reads
 * through a handler. A reported change only queues that reading, while opening a submenu does it
 * at once.
 */
#include "app/ShellMenus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>

ShellMenus::ShellMenus(WindowFileCommandHandlers fileHandlers,
    ApplicationCommandHandlers application, QAction *checkForUpdatesAction, QObject *parent)
    : QObject(parent)
    , file(std::move(fileHandlers))
{
    using namespace ShellMenuTexts;
    // makeAction() gets copies of the handlers; the file member stays whole because the submenus
    // call its other handlers later.
    newWindow = makeAction(ShellMenuTexts::newWindow, file.newWindow);
    newWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    saveWindow = makeAction(ShellMenuTexts::saveWindow, file.saveWindow);
    saveWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    manageSavedWindows = makeAction(ShellMenuTexts::manageSavedWindows, file.manageSavedWindows);
    // Same handler as the action above, but a separate action with its own text, placed at the end
    // of each submenu.
    allSavedWindows = makeAction(ShellMenuTexts::allSavedWindows, file.manageSavedWindows);
    duplicateWindow = makeAction(ShellMenuTexts::duplicateWindow, file.duplicateWindow);
    duplicateWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    openLogSource = makeAction(ShellMenuTexts::openLogSource, file.openLogSource);

    about = makeAction(ShellMenuTexts::about, application.about);
    about->setMenuRole(QAction::AboutRole);
    settings = makeAction(ShellMenuTexts::settings, application.settings);
    settings->setMenuRole(QAction::PreferencesRole);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    quit = makeAction(ShellMenuTexts::quit, application.quit);
    quit->setMenuRole(QAction::QuitRole);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    checkForUpdates = checkForUpdatesAction;
    // An action that already has a parent stays with that owner. A null one is left out of the
    // menus by populate().
    if (checkForUpdates && !checkForUpdates->parent())
        checkForUpdates->setParent(this);
}

ShellMenus::~ShellMenus() = default;

QAction *ShellMenus::makeAction(const QString &title, std::function<void()> handler)
{
    auto *action = new QAction(title, this);
    // An empty handler leaves an action that can be chosen but does nothing.
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] {
        if (handler)
            handler();
    });
    return action;
}

QString ShellMenus::menuItemText(const QString &name)
{
    QString text = name;
    // For example, "R&D", a tab and "logs" become "R&&D logs", which the menu shows as "R&D logs".
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    for (const QChar breaking : {QLatin1Char('\t'), QLatin1Char('\n'), QLatin1Char('\r')})
        text.replace(breaking, QLatin1Char(' '));
    return text;
}

void ShellMenus::populate(QMenuBar *menuBar)
{
    QMenu *application = menuBar->addMenu(ShellMenuTexts::applicationMenu);
    application->addAction(about);
    if (checkForUpdates)
        application->addAction(checkForUpdates);
    application->addSeparator();
    application->addAction(settings);
    application->addSeparator();
    application->addAction(quit);

    QMenu *fileMenu = menuBar->addMenu(ShellMenuTexts::fileMenu);
    fileMenu->addAction(newWindow);
    fileMenu->addAction(saveWindow);
    QMenu *saved = fileMenu->addMenu(ShellMenuTexts::openSavedWindow);
    fileMenu->addAction(manageSavedWindows);
    fileMenu->addAction(duplicateWindow);
    fileMenu->addSeparator();
    fileMenu->addAction(openLogSource);

    // Menus of closed windows have become null pointers; dropping them keeps the list from growing
    // with each window opened.
    std::erase_if(savedWindowMenus, [](const QPointer<QMenu> &menu) { return menu.isNull(); });
    // Must come before the choice below, since refreshSavedWindows() fills only the menus in this
    // list.
    savedWindowMenus.emplace_back(saved);
    // Opening a menu is one reading, whatever changed on disk meanwhile.
    connect(saved, &QMenu::aboutToShow, this, &ShellMenus::refreshSavedWindows);
    // A pending refresh fills this menu too; until then it shows the list as last read.
    if (!savedEntries && !refreshPending)
        refreshSavedWindows();
    else
        fillSavedWindows(saved);
}

void ShellMenus::addShortcutsTo(QWidget *window)
{
    // A shortcut works in the windows its action is attached to, so attaching is enough without a
    // menu. These are the actions the constructor gives a shortcut.
    window->addActions({newWindow, saveWindow, duplicateWindow, settings, quit});
}

void ShellMenus::savedWindowsChanged()
{
    if (refreshPending)
        return;
    // Five changes in a row queue one call: the first sets the flag and the other four return
    // above.
    refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Opening a submenu may have done the reading meanwhile and cleared the flag; then
            // nothing is left to do.
            if (refreshPending)
                refreshSavedWindows();
        },
        Qt::QueuedConnection);
}

void ShellMenus::refreshSavedWindows()
{
    // Cleared before the reading, so that a change reported during it queues another refresh.
    refreshPending = false;
    std::vector<SavedWindowMenuEntry> entries;
    if (file.recentSavedWindows)
        entries = file.recentSavedWindows(savedWindowLimit);
    // The handler is asked for the limit but not relied on to keep it: of 14 entries the first 10
    // stay.
    if (entries.size() > std::size_t(savedWindowLimit))
        entries.resize(savedWindowLimit);
    // An empty list also counts as read, so the next populate() does not read again.
    savedEntries = std::move(entries);
    // The loop below passes each pointer on to be used, so null ones must go first.
    std::erase_if(savedWindowMenus, [](const QPointer<QMenu> &menu) { return menu.isNull(); });
    for (const QPointer<QMenu> &menu : savedWindowMenus)
        fillSavedWindows(menu);
}

void ShellMenus::fillSavedWindows(QMenu *menu)
{
    // The shared "All Saved Windows…" action must survive the clearing; per-window items go.
    for (QAction *action : menu->actions()) {
        // The loop runs over a copy of the action list, so removing from the menu does not disturb
        // it.
        menu->removeAction(action);
        if (action != allSavedWindows && action->parent() == menu)
            delete action;
    }

    const std::vector<SavedWindowMenuEntry> none;
    const std::vector<SavedWindowMenuEntry> &entries = savedEntries ? *savedEntries : none;
    for (const SavedWindowMenuEntry &entry : entries) {
        QAction *item = menu->addAction(menuItemText(entry.name));
        item->setData(entry.id);
        // Captured by value, because the entry it comes from is destroyed when the next refresh
        // replaces the list.
        const QUuid id = entry.id;
        connect(item, &QAction::triggered, this, [this, id] {
            if (file.openSavedWindow)
                file.openSavedWindow(id);
        });
    }
    // Shown when the list was read as empty and also while the first reading is still pending.
    if (entries.empty()) {
        QAction *placeholder = menu->addAction(ShellMenuTexts::noSavedWindows);
        placeholder->setEnabled(false);
    }
    menu->addSeparator();
    menu->addAction(allSavedWindows);
}
