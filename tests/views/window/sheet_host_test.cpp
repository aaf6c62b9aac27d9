/*
 * Drives a SheetHost with key and mouse events and checks how it stacks panels, holds the focus,
 * blocks shortcuts and ends a sheet. Window supplies the content beneath with counters for
 * whatever gets through to it, and Panel supplies a sheet whose cancel is counted, so a test
 * presents panels, sends input and compares the counts on both sides. A panel's options tell the
 * host what to run on cancel and whether Escape may cause it, while the reason given to dismiss
 * decides whether that cancel runs. The last two tests call the host's static geometry and
 * shortcut rules directly.
 */
#include "views/window/SheetHost.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with focusable content, its own shortcuts and a Quit shortcut, and a sheet host
// over its content.
struct Window {
    // Member initialisers run in declaration order, so window must come before everything parented
    // to it, and content before the widgets, shortcut and host built on it. The window owns them
    // all through Qt's parent links.
    QWidget window;
    QWidget *content = new QWidget(&window);
    QLineEdit *beneath = new QLineEdit(content);
    QPushButton *beneathButton = new QPushButton(QStringLiteral("Beneath"), content);
    QAction *windowAction = new QAction(&window);
    QAction *escapeAction = new QAction(&window);
    QAction *quitAction = new QAction(&window);
    QShortcut *contentShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_J), content);
    SheetHost *host = new SheetHost(content);
    // The connections below capture this and count here, so a Window has to stay at one address
    // while its actions can fire.
    int windowActions = 0;
    int escapes = 0;
    int quits = 0;
    int contentShortcuts = 0;
    int beneathClicks = 0;

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        auto *contentLayout = new QVBoxLayout(content);
        contentLayout->addWidget(beneath);
        contentLayout->addWidget(beneathButton);
        contentLayout->addStretch();
        windowAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
        // A plain Escape action on the window shows whether a sheet let the key through: each leak
        // would raise escapes.
        escapeAction->setShortcut(QKeySequence(Qt::Key_Escape));
        quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        quitAction->setMenuRole(QAction::QuitRole);
        // Being the actions' parent is not enough; an action's shortcut works once the action has
        // been added to a widget.
        window.addActions({windowAction, escapeAction, quitAction});
        QObject::connect(windowAction, &QAction::triggered, [this] { ++windowActions; });
        QObject::connect(escapeAction, &QAction::triggered, [this] { ++escapes; });
        QObject::connect(quitAction, &QAction::triggered, [this] { ++quits; });
        QObject::connect(contentShortcut, &QShortcut::activated, [this] { ++contentShortcuts; });
        QObject::connect(beneathButton, &QPushButton::clicked, [this] { ++beneathClicks; });
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        // Focus and window shortcuts depend on the window being active, so every test waits for
        // that before it sends keys.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        beneath->setFocus();
    }

    // Sends the key to whichever widget has the focus now, as a keyboard would, so the same call
    // reaches the content or a sheet depending on what the host has done with the focus. The
    // window takes it when nothing has the focus.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
};

// A sheet's panel: a few fields, and a count of its cancel.
struct Panel {
    // Made without a parent, and Panel has no destructor to delete it, so a test that never
    // presents its panel has to delete the widget itself.
    QWidget *widget = new QWidget;
    QLineEdit *first = new QLineEdit(widget);
    QLineEdit *second = new QLineEdit(widget);
    QPushButton *button = new QPushButton(QStringLiteral("Save"), widget);
    int cancels = 0;

    explicit Panel(QSize size = QSize(420, 160))
    {
        auto *layout = new QVBoxLayout(widget);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(button);
        widget->setFixedSize(size);
    }

    // The cancel keeps a pointer to this Panel, so it may run only while the Panel is alive.
    SheetOptions options(bool escapeCancels = true)
    {
        return {[this] { ++cancels; }, escapeCancels};
    }

    // isAncestorOf is false for the widget itself, so the focus counts only when one of the
    // panel's children has it.
    bool hasFocus() const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus && widget->isAncestorOf(focus);
    }
};

TEST(SheetHost, SheetsStackAtTheTopCentreOverTheDimmedContent)
{
    Window w;
    // The second panel is smaller in both directions, so when both are centred at the same top
    // edge its rectangle lies wholly inside the first one's, and its centre is a point where the
    // two overlap.
    Panel a, b(QSize(300, 100));
    EXPECT_FALSE(w.host->isVisible());
    w.host->present(a.widget, a.options());
    w.host->present(b.widget, b.options());

    EXPECT_TRUE(w.host->isVisible());
    EXPECT_EQ(w.host->geometry(), w.content->rect());
    EXPECT_EQ(w.host->sheets(), (QList<QWidget *>{a.widget, b.widget}));
    EXPECT_EQ(w.host->topSheet(), b.widget);
    EXPECT_TRUE(a.widget->isVisible());
    EXPECT_TRUE(b.widget->isVisible());
    // Both hang from the top edge, centred; the later one is drawn over the earlier.
    const QRect aRect(a.widget->mapTo(w.host, QPoint()), a.widget->size());
    // Mapping to the host gives coordinates that can be compared even if other widgets lie between
    // the panel and the host.
    const QRect bRect(b.widget->mapTo(w.host, QPoint()), b.widget->size());
    EXPECT_EQ(aRect.top(), SheetHost::sheetMargin);
    EXPECT_EQ(bRect.top(), SheetHost::sheetMargin);
    // QRect centres are whole numbers: a host 800 wide has its centre at 399, as do a card 420
    // wide placed at 190 and one 300 wide placed at 250.
    EXPECT_EQ(aRect.center().x(), w.host->rect().center().x());
    EXPECT_EQ(bRect.center().x(), w.host->rect().center().x());
    // childAt returns the deepest widget at the point, which may be a field of the panel and not
    // the panel itself, so either is accepted.
    QWidget *atOverlap = w.host->childAt(bRect.center());
    EXPECT_TRUE(atOverlap == b.widget || b.widget->isAncestorOf(atOverlap));

    // The host follows the content's size.
    w.window.resize(1000, 700);
    // Delivers any posted layout work before the new geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.host->geometry(), w.content->rect());
    EXPECT_EQ(QRect(a.widget->mapTo(w.host, QPoint()), a.widget->size()).center().x(),
        w.host->rect().center().x());

    w.host->dismiss(b.widget, SheetDismissal::presenterChanged);
    EXPECT_EQ(w.host->topSheet(), a.widget);
    w.host->dismiss(a.widget, SheetDismissal::presenterChanged);
    EXPECT_FALSE(w.host->isVisible());
    EXPECT_EQ(w.host->topSheet(), nullptr);
    // The line edit had the focus before the first sheet came, and it gets it back when the last
    // one leaves, without the test asking for it.
    EXPECT_EQ(QApplication::focusWidget(), w.beneath);
}

TEST(SheetHost, FocusStaysInsideTheTopSheet)
{
    Window w;
    Panel a, b;
    w.host->present(a.widget, a.options());
    EXPECT_EQ(QApplication::focusWidget(), a.first);

    // Tab and Backtab go round the sheet's own widgets.
    w.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), a.second);
    w.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), a.button);
    w.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), a.first);
    w.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), a.button);

    // Focus moved beneath, or into a lower sheet, comes back to the top sheet.
    w.beneath->setFocus();
    EXPECT_TRUE(a.hasFocus());
    // Set before the panel is presented, this makes Qt remember the second field as the panel's
    // focus widget. The host has to respect that choice and not start at the first field.
    b.second->setFocus();
    w.host->present(b.widget, b.options());
    EXPECT_EQ(QApplication::focusWidget(), b.second);
    a.first->setFocus();
    EXPECT_TRUE(b.hasFocus());
    // Typing goes to the focused widget, so an empty field in the lower sheet confirms that the
    // focus did not stay there.
    w.key(Qt::Key_A);
    EXPECT_TRUE(a.first->text().isEmpty());
}

TEST(SheetHost, EscapeCancelsOnlyTheTopSheet)
{
    Window w;
    Panel a, b, fixed;
    QSignalSpy dismissed(w.host, &SheetHost::dismissed);
    w.host->present(a.widget, a.options());
    w.host->present(b.widget, b.options());

    // One key press must end one sheet: the focus drops to the sheet below, which must not take
    // the same Escape in turn.
    w.key(Qt::Key_Escape);
    EXPECT_EQ(b.cancels, 1);
    EXPECT_EQ(a.cancels, 0);
    EXPECT_EQ(w.escapes, 0);
    EXPECT_EQ(w.host->topSheet(), a.widget);
    EXPECT_TRUE(a.hasFocus());
    ASSERT_EQ(dismissed.count(), 1);
    // The first index picks the emission and the second its argument; the reason is the signal's
    // second argument.
    EXPECT_EQ(dismissed[0][1].value<SheetDismissal>(), SheetDismissal::byUser);

    // A sheet that Escape may not dismiss keeps Escape from the window too.
    w.host->present(fixed.widget, fixed.options(false));
    w.key(Qt::Key_Escape);
    EXPECT_EQ(fixed.cancels, 0);
    EXPECT_EQ(w.host->topSheet(), fixed.widget);
    EXPECT_EQ(w.escapes, 0);
}

TEST(SheetHost, OnlyTheUsersDismissalRunsTheCancel)
{
    Window w;
    Panel a, b, c;
    QSignalSpy dismissed(w.host, &SheetHost::dismissed);
    w.host->present(a.widget, a.options());
    w.host->present(b.widget, b.options());
    w.host->present(c.widget, c.options());

    // The sheet in the middle goes first, so the host must be able to remove one that is not on
    // top.
    w.host->dismiss(b.widget, SheetDismissal::presenterChanged);
    EXPECT_EQ(b.cancels, 0);
    w.host->dismiss(c.widget, SheetDismissal::byUser);
    EXPECT_EQ(c.cancels, 1);
    // Dismissing again, or a panel never presented, does nothing.
    w.host->dismiss(c.widget, SheetDismissal::byUser);
    Panel stranger;
    w.host->dismiss(stranger.widget, SheetDismissal::byUser);
    EXPECT_EQ(c.cancels, 1);
    // One signal each for b and c; the repeated dismissal and the stranger add none.
    EXPECT_EQ(dismissed.count(), 2);
    EXPECT_EQ(w.host->sheets(), QList<QWidget *>{a.widget});

    // A panel its presenter deletes leaves without its cancel.
    delete a.widget;
    EXPECT_EQ(a.cancels, 0);
    // Deleting the panel is enough by itself: the host drops it from the list and hides, with no
    // call to dismiss.
    EXPECT_TRUE(w.host->sheets().isEmpty());
    EXPECT_FALSE(w.host->isVisible());
    delete stranger.widget;
}

TEST(SheetHost, ACancelMayCloseTheWindowWithItsHost)
{
    auto *window = new QWidget;
    auto *host = new SheetHost(window);
    // Becomes null when the host is destroyed, so the outcome can be checked without touching the
    // dead object.
    QPointer<SheetHost> alive(host);
    Panel a;
    // This cancel destroys the host while its dismiss is still running, so dismiss may not use its
    // members once the cancel has returned.
    host->present(a.widget, {[window] { delete window; }, true});
    window->show();
    host->dismiss(a.widget, SheetDismissal::byUser);
    EXPECT_TRUE(alive.isNull());
}

TEST(SheetHost, TheWindowsShortcutsAreBlockedBeneathASheetExceptQuit)
{
    Window w;
    Panel a;
    int sheetShortcuts = 0;
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), a.widget);
    QObject::connect(save, &QShortcut::activated, [&sheetShortcuts] { ++sheetShortcuts; });

    // Both shortcuts are shown to work first; otherwise the unchanged counts under the sheet would
    // prove nothing.
    w.key(Qt::Key_K, Qt::ControlModifier);
    w.key(Qt::Key_J, Qt::ControlModifier);
    ASSERT_EQ(w.windowActions, 1);
    ASSERT_EQ(w.contentShortcuts, 1);

    w.host->present(a.widget, a.options());
    w.key(Qt::Key_K, Qt::ControlModifier);
    w.key(Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(w.windowActions, 1);
    EXPECT_EQ(w.contentShortcuts, 1);
    // A shortcut owned by the sheet's own panel still works while those beneath are held back.
    w.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(sheetShortcuts, 1);
    w.key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(w.quits, 1);

    w.host->dismiss(a.widget, SheetDismissal::byUser);
    w.key(Qt::Key_K, Qt::ControlModifier);
    // The count moves from 1 to 2, so the block ends with the sheet.
    EXPECT_EQ(w.windowActions, 2);
}

TEST(SheetHost, APressOnTheBackdropIsReportedAndReachesNothingBeneath)
{
    Window w;
    Panel a;
    QSignalSpy backdrop(w.host, &SheetHost::backdropPressed);
    int saves = 0;
    QObject::connect(a.button, &QPushButton::clicked, [&saves] { ++saves; });
    // Clicked through the window, as the user would: what lies under the pointer takes it.
    const QPoint onButton
        = w.beneathButton->mapTo(&w.window, QPoint(6, w.beneathButton->height() / 2));
    // The point is 6 pixels in from the button's left end, clear of the card, which will cover x
    // from 190 to 609 in a window 800 wide. The same point can then be pressed with and without a
    // sheet.
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, onButton);
    ASSERT_EQ(w.beneathClicks, 1);

    w.host->present(a.widget, a.options());
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, onButton);
    EXPECT_EQ(backdrop.count(), 1);
    EXPECT_EQ(w.beneathClicks, 1);

    // Two pixels inside the corner is the card's bare surface, which must not count as backdrop
    // even though no child widget is there.
    const QPoint onCard = a.widget->mapTo(&w.window, QPoint(2, 2));
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, onCard);
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {},
        a.button->mapTo(&w.window, a.button->rect().center()));
    EXPECT_EQ(backdrop.count(), 1);
    EXPECT_EQ(saves, 1);
    // A press on the backdrop is reported and nothing more; it does not cancel the sheet.
    EXPECT_EQ(a.cancels, 0);
}

TEST(SheetHost, SheetGeometryKeepsInsideTheMargins)
{
    // With a margin of 12, a width of 800 leaves (800 - 420) / 2 = 190 on the left, and 801 rounds
    // down to the same. A host 300 wide limits the card to 300 - 24 = 276, and one 150 high to
    // 126. At 10 by 10 the size stops at zero instead of going negative, and the left edge is 10 /
    // 2 = 5.
    const struct {
        QSize host;
        QSize hint;
        QRect expected;
    } cases[] = {
        {{800, 600}, {420, 200}, {190, 12, 420, 200}},
        {{801, 600}, {420, 200}, {190, 12, 420, 200}},
        {{300, 600}, {420, 200}, {12, 12, 276, 200}},
        {{800, 150}, {420, 200}, {190, 12, 420, 126}},
        {{10, 10}, {420, 200}, {5, 12, 0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SheetHost::sheetGeometry(c.host, c.hint), c.expected)
            << c.host.width() << "x" << c.host.height();
}

TEST(SheetHost, OnlyQuitPassesBeneathASheet)
{
    // Either the quit role or the quit keys are enough alone; an action with neither, even one
    // with no shortcut at all, is held back.
    QAction byRole, byKeys, other, none;
    byRole.setMenuRole(QAction::QuitRole);
    byKeys.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    other.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_TRUE(SheetHost::passesBeneathSheets(&byRole));
    EXPECT_TRUE(SheetHost::passesBeneathSheets(&byKeys));
    EXPECT_FALSE(SheetHost::passesBeneathSheets(&other));
    EXPECT_FALSE(SheetHost::passesBeneathSheets(&none));
    // Declared before the shortcuts so that they are destroyed first; a parent destroyed earlier
    // would try to delete objects on the stack. Shortcuts have no menu role, so their keys alone
    // decide.
    QWidget parent;
    QShortcut quit(QKeySequence(Qt::CTRL | Qt::Key_Q), &parent);
    QShortcut close(QKeySequence(Qt::CTRL | Qt::Key_W), &parent);
    EXPECT_TRUE(SheetHost::passesBeneathSheets(&quit));
    EXPECT_FALSE(SheetHost::passesBeneathSheets(&close));
}

} // namespace
