/*
 * Drives the real top bar widget inside a window, over a session made by the test harness. The
 * fixture's callbacks record what the row asks for, and can refuse a rename or supply an archive
 * path. Changes to the session reach the widgets through a refresh, so the tests change the
 * session, call flushRefresh and then look at the buttons and the name field. Focus and key
 * presses need an active window, which is why the tests call show before they touch the row.
 */
#include "views/window/TopBarRow.h"

#include "support/SessionHarness.h"
#include "views/editing/UnderlinedPlainTextField.h"
#include "views/style/TopBarButtonStyles.h"
#include "views/style/TopBarSectionedPill.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A row over a window session of its own, with calls that record what they were asked.
struct Row {
    // The order of these members matters. The session is made from the harness, so the harness
    // comes first, and the window comes after both, so that it and its child row are destroyed
    // while the session still exists.
    SessionHarness h;
    std::unique_ptr<WindowViewModel> session;
    QWidget window;
    // This second field gives the focus somewhere to go. It has no parent until the constructor
    // adds it to the layout, which makes the window its owner.
    QLineEdit *elsewhere = new QLineEdit;
    TopBarRow *row = nullptr;
    QStringList renames;
    bool acceptRename = false;
    int setupRequests = 0;
    QStringList sourceCalls;
    std::optional<QString> chosenArchive;

    explicit Row(WindowState document, int width = 900)
        : session(h.make(document))
    {
        TopBarRow::Calls calls;
        // The session is renamed only when the name is accepted. A refusal leaves the document as
        // it was, which is what the field must fall back to.
        calls.rename = [this](const QString &name) {
            renames.append(name);
            if (acceptRename)
                session->rename(name);
            return acceptRename;
        };
        calls.isAwaitingSetup = [] { return false; };
        calls.openWindowSetup = [this] { ++setupRequests; };
        calls.sourceSwitch.applyHostLive = [this] { sourceCalls.append(QStringLiteral("live")); };
        calls.sourceSwitch.applyBlankSource
            = [this] { sourceCalls.append(QStringLiteral("blank")); };
        // The layout flag is left out of the record, so these tests see which path was applied but
        // not whether the layout was kept.
        calls.sourceSwitch.applyLogArchive = [this](const QString &path, bool) {
            sourceCalls.append(QStringLiteral("archive ") + path);
        };
        calls.sourceSwitch.openSimulatorPicker
            = [this] { sourceCalls.append(QStringLiteral("simulator")); };
        // The path is read when the chooser runs, so a test can set chosenArchive after the row
        // has been built.
        calls.chooseArchive = [this] { return chosenArchive; };
        row = new TopBarRow(*session, calls);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(row);
        layout->addWidget(elsewhere);
        // The layout's margins are added so that the row itself gets the requested width: with
        // margins of 9, a width of 900 needs a window of 918.
        window.resize(width + 2 * layout->contentsMargins().left(), 80);
    }
    void show()
    {
        window.show();
        window.activateWindow();
        // A failed ASSERT returns from this helper only, and the calling test goes on. The macro
        // also requires the function to return void.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        row->flushRefresh();
    }
    // One running lane is enough to give false. A document without lanes would give true.
    bool lanesPaused() const
    {
        for (const LaneModel &lane : session->document().lanes) {
            if (!lane.isPaused)
                return false;
        }
        return true;
    }
};

TEST(TopBarRow, ARefusedNameGoesBackAndReturnAndEscapeRenameAlike)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Escape");
        Row r(liveDocument());
        r.show();
        UnderlinedPlainTextField *field = r.row->nameField();
        EXPECT_EQ(field->text(), QStringLiteral("Untitled Window 1"));
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("Taken"));
        QTest::keyClick(field, key);
        EXPECT_FALSE(field->hasFocus());
        // Escape commits the typed name just as Return does, instead of dropping it, so the rename
        // is asked for with both keys.
        EXPECT_EQ(r.renames, QStringList{QStringLiteral("Taken")});
        EXPECT_EQ(field->text(), QStringLiteral("Untitled Window 1"));
    }
}

TEST(TopBarRow, AnAcceptedNameStaysAndTheDraftFollowsTheDocument)
{
    Row r(liveDocument());
    r.acceptRename = true;
    r.show();
    UnderlinedPlainTextField *field = r.row->nameField();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Payments"));
    // A click elsewhere ends the edit as well.
    r.elsewhere->setFocus();
    // Losing the focus asks for the rename exactly once.
    EXPECT_EQ(r.renames, QStringList{QStringLiteral("Payments")});
    r.row->flushRefresh();
    EXPECT_EQ(field->text(), QStringLiteral("Payments"));
    // This rename comes from the session and not from the field. With no edit under way, the field
    // takes the new name at the next refresh.
    r.session->rename(QStringLiteral("Checkout"));
    r.row->flushRefresh();
    EXPECT_EQ(field->text(), QStringLiteral("Checkout"));
}

TEST(TopBarRow, PlayAndItsShortcutActOnlyOnceTheBaseFilterNarrows)
{
    Row r(makeDocument(SessionLogSource::host, BaseFilter::Empty));
    r.show();
    TopBarSectionedUtilityPillButton *pill = r.row->baseFilterPill();
    EXPECT_TRUE(pill->showsSetupPrompt());
    EXPECT_EQ(pill->toolTip(), QStringLiteral("Set base filter to start streaming"));
    EXPECT_FALSE(r.row->pauseAllButton()->isEnabled());
    EXPECT_FALSE(r.row->playAllButton()->isEnabled());
    EXPECT_FALSE(r.row->clearAllButton()->isEnabled());
    EXPECT_TRUE(r.row->followButton()->isHidden());

    // The lanes are paused first so that the shortcut would have a visible effect. They must still
    // be paused after the key press, because the base filter is not set up.
    r.session->pauseAll(false);
    ASSERT_TRUE(r.lanesPaused());
    QTest::keyClick(&r.window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(r.lanesPaused());

    ASSERT_EQ(r.session->applyBaseFilter(baseFilter(BaseFilter::Narrowing), false), std::nullopt);
    r.row->flushRefresh();
    EXPECT_FALSE(pill->showsSetupPrompt());
    EXPECT_EQ(pill->toolTip(), QStringLiteral("Edit base filter"));
    EXPECT_TRUE(r.row->playAllButton()->isEnabled());
    EXPECT_TRUE(r.row->pauseAllButton()->isEnabled());
    // Nothing to clear yet.
    EXPECT_FALSE(r.row->clearAllButton()->isEnabled());
    // Pausing again gives the same key press something to undo, now that the filter narrows.
    r.session->pauseAll(false);
    QTest::keyClick(&r.window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(r.lanesPaused());

    // One entry is enough to enable "Clear all", and the click must then leave the session without
    // events.
    r.h.feed(*r.session, {entry(QStringLiteral("1"))});
    r.row->flushRefresh();
    EXPECT_TRUE(r.row->clearAllButton()->isEnabled());
    QTest::mouseClick(r.row->clearAllButton(), Qt::LeftButton);
    EXPECT_FALSE(r.session->hasAnyEvents());
}

TEST(TopBarRow, AnArchiveWindowFollowsInsteadOfPausing)
{
    Row r(makeDocument(SessionLogSource::logArchive, BaseFilter::Empty));
    r.show();
    EXPECT_TRUE(r.row->pauseAllButton()->isHidden());
    EXPECT_TRUE(r.row->playAllButton()->isHidden());
    EXPECT_FALSE(r.row->followButton()->isHidden());
    EXPECT_TRUE(r.row->followButton()->isEnabled());
    EXPECT_TRUE(r.row->followButton()->isSquare());
    EXPECT_FALSE(r.row->baseFilterPill()->showsSetupPrompt());
    // The shortcut is an object apart from the play button, so hiding the button is not taken as
    // proof that the key does nothing.
    EXPECT_FALSE(r.row->playAllShortcut()->isEnabled());
}

TEST(TopBarRow, TheRowPlacesWhatItsWidthKeeps)
{
    Row r(liveDocument(), 1200);
    r.show();
    EXPECT_TRUE(r.row->frames().flags.showName);
    EXPECT_TRUE(r.row->nameField()->isVisible());
    // Frames hold fractional positions and widgets whole pixels, so the expected position is cut
    // down to an int.
    EXPECT_EQ(r.row->nameField()->x(), int(r.row->frames().name->x));
    EXPECT_EQ(r.row->sourcePullDown()->x(), int(r.row->frames().sourcePill.x));
    // The row is resized directly, past the window's layout, and the new frames can be read at
    // once. With the name and setup button gone, the source pill moves to the left edge.
    r.row->resize(330, r.row->height());
    EXPECT_FALSE(r.row->frames().flags.showSetupButton);
    EXPECT_FALSE(r.row->nameField()->isVisible());
    EXPECT_FALSE(r.row->setupButton()->isVisible());
    EXPECT_EQ(r.row->sourcePullDown()->x(), 0);
    // Whether the full actions still fit in 330 depends on the font, so the check ties the
    // button's text to the flag instead of fixing either one.
    EXPECT_EQ(r.row->clearAllButton()->label().text.isEmpty(), !r.row->frames().flags.fullActions);
}

TEST(TopBarRow, TheSourceMenuIsBuiltAtThePressAndAStaleEntryDoesNothing)
{
    Row r(liveDocument());
    r.show();
    TopBarSourcePullDown *pull = r.row->sourcePullDown();
    EXPECT_EQ(pull->sourceLabel(), QStringLiteral("Live"));
    EXPECT_EQ(pull->toolTip(), QStringLiteral("Source: Live"));
    EXPECT_EQ(pull->accessibleName(), QStringLiteral("Source, Live"));

    QStringList shown;
    std::function<QAction *(QMenu &)> choose;
    // The runner stands in for showing the menu: it notes the entries, marks checked ones with a
    // star and returns the action to be taken as picked. It reads choose by reference, so later
    // steps can swap the choice without installing a new runner.
    pull->setMenuRunner([&](QMenu &menu, const QPoint &) {
        shown.clear();
        for (QAction *action : menu.actions())
            shown.append(action->text() + (action->isChecked() ? QStringLiteral(" *") : QString()));
        return choose(menu);
    });
    r.chosenArchive = QStringLiteral("/logs/b.logarchive");
    choose = [](QMenu &menu) { return menu.actions().at(1); };
    QTest::mouseClick(pull, Qt::LeftButton);
    EXPECT_EQ(shown, (QStringList{"Live *", "File", "Simulator"}));
    EXPECT_EQ(r.sourceCalls, QStringList{QStringLiteral("archive /logs/b.logarchive")});

    // An entry whose index the items no longer have.
    QAction stale;
    // The menu has three entries, with indices 0 to 2, so 5 matches none of them.
    stale.setData(5);
    choose = [&](QMenu &) { return &stale; };
    QTest::mouseClick(pull, Qt::LeftButton);
    // A null action is a menu closed without a choice. The count stays at the one call made by the
    // File entry.
    choose = [](QMenu &) { return nullptr; };
    QTest::mouseClick(pull, Qt::LeftButton);
    EXPECT_EQ(r.sourceCalls.size(), 1);

    choose = [](QMenu &menu) { return menu.actions().at(2); };
    QTest::mouseClick(pull, Qt::LeftButton);
    EXPECT_EQ(r.sourceCalls.last(), QStringLiteral("simulator"));
}

TEST(TopBarRow, TheSetupButtonAndTheBaseFilterPillAskTheirOwnWay)
{
    Row r(liveDocument());
    r.show();
    EXPECT_EQ(r.row->setupButton()->toolTip(), QStringLiteral("Switch window setup"));
    QTest::mouseClick(r.row->setupButton(), Qt::LeftButton);
    EXPECT_EQ(r.setupRequests, 1);
    // The pill asks through a signal of the session, while the setup button uses a callback. The
    // last check makes sure that clicking the pill did not also ask for setup.
    QSignalSpy sheet(r.session.get(), &WindowViewModel::openBaseFilterSheetRequested);
    QTest::mouseClick(r.row->baseFilterPill(), Qt::LeftButton);
    EXPECT_EQ(sheet.count(), 1);
    EXPECT_EQ(r.setupRequests, 1);
}

} // namespace
