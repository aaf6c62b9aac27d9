/*
 * Checks which window presents a sheet and what ending that sheet does to the state the
 * coordinator keeps for the whole application. Tests register windows through the harness, show
 * them, change coordinator state or use a control, let settle() run the event loop, then read both
 * sides. Several use two windows, so that a sheet turning up in the wrong one is noticed. The last
 * test counts the picker's snapshots against the scheduler's hand-driven time.
 */
#include "support/CoordinatorHarness.h"

#include "views/window/LanesGridView.h"
#include "views/window/ManageSavedLayoutsSheet.h"
#include "views/window/SaveWindowLayoutSheet.h"
#include "views/window/SheetHost.h"
#include "views/window/WindowView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Window views of registered windows, each in a window of its own, over the coordinator harness.
struct Views : CoordinatorHarness {
    std::map<QUuid, std::unique_ptr<QMainWindow>> windows;

    // Showing an ID again destroys its former window and the view in it. The slot is filled before
    // settle(), so view(id) finds the window while events run.
    WindowView &show(const QUuid &id)
    {
        auto &window = windows[id];
        window = std::make_unique<QMainWindow>();
        window->setObjectName(id.toString(QUuid::WithoutBraces).toUpper());
        window->setCentralWidget(new WindowView(id, *coordinator, settings));
        window->resize(900, 700);
        window->show();
        settle();
        return view(id);
    }
    WindowView &view(const QUuid &id)
    {
        return *qobject_cast<WindowView *>(windows[id]->centralWidget());
    }
    // Several passes, because handling one event can queue work that is left for a later turn.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // A sheet that is hidden but still among the host's children counts as gone, so null means
    // that none of this type is on screen in that window.
    template <typename Panel> Panel *panel(const QUuid &id)
    {
        for (Panel *found : view(id).sheetHost()->findChildren<Panel *>()) {
            if (found->isVisible())
                return found;
        }
        return nullptr;
    }
    // Qt remembers a panel's focus widget even while its window is inactive, so no window needs
    // activating here. A key that the focused child leaves unaccepted travels up through its
    // parents and so reaches the panel.
    static void pressEscape(QWidget *panel)
    {
        QWidget *target = panel->focusWidget() ? panel->focusWidget() : panel;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        settle();
    }
};

TEST(WindowViewSheets, ASaveThatWorkedLetsAQuitGoOnToTheNextWindow)
{
    Views v;
    const QUuid first = v.editedWindow();
    const QUuid second = v.editedWindow();
    v.show(first);
    v.show(second);
    // One answer for each edited window. With both to be saved, the reply is `later` and the quit
    // waits for the sheets.
    v.answers = {WindowDiscardDecision::save, WindowDiscardDecision::save};
    ASSERT_EQ(v.coordinator->terminateReply(), TerminateReply::later);
    v.settle();

    for (const QString &name : {QStringLiteral("Alpha"), QStringLiteral("Beta")}) {
        // The coordinator decides which window is asked first, so the waiting one is worked out
        // from its answer. Only the window being asked may show the sheet; after its save the next
        // round finds the question at the other.
        const std::optional<QUuid> asked = v.coordinator->saveWindowLayoutSessionID();
        ASSERT_TRUE(asked.has_value()) << name.toStdString();
        const QUuid saving = *asked;
        const QUuid waiting = saving == first ? second : first;
        SaveWindowLayoutSheet *prompt = v.panel<SaveWindowLayoutSheet>(saving);
        ASSERT_NE(prompt, nullptr) << name.toStdString();
        EXPECT_EQ(v.panel<SaveWindowLayoutSheet>(waiting), nullptr) << name.toStdString();
        prompt->nameField()->setText(name);
        prompt->saveButton()->click();
        v.settle();
        EXPECT_EQ(v.panel<SaveWindowLayoutSheet>(saving), nullptr) << name.toStdString();
    }
    // Both saved, and the quit that waited for them was answered once: go ahead.
    EXPECT_EQ(v.terminateAnswers, QList<bool>{true});
    EXPECT_TRUE(v.model(first)->document().isSavedLayout);
    EXPECT_TRUE(v.model(second)->document().isSavedLayout);
}

TEST(WindowViewSheets, CancelOrEscapeOnTheSaveSheetCancelsTheQuit)
{
    // Each way of declining gets a fresh harness, since the answers recorded in one round would be
    // counted in the next.
    for (const bool escape : {false, true}) {
        Views v;
        const QUuid id = v.editedWindow();
        v.show(id);
        v.answers = {WindowDiscardDecision::save};
        ASSERT_EQ(v.coordinator->terminateReply(), TerminateReply::later);
        v.settle();
        SaveWindowLayoutSheet *prompt = v.panel<SaveWindowLayoutSheet>(id);
        ASSERT_NE(prompt, nullptr);
        if (escape)
            Views::pressEscape(prompt);
        else
            prompt->cancelButton()->click();
        v.settle();
        // Exactly one answer, false: the quit is neither left waiting nor answered twice.
        EXPECT_EQ(v.terminateAnswers, QList<bool>{false}) << escape;
        EXPECT_EQ(v.coordinator->saveWindowLayoutSessionID(), std::nullopt) << escape;
        EXPECT_EQ(v.panel<SaveWindowLayoutSheet>(id), nullptr) << escape;
    }
}

TEST(WindowViewSheets, ManageSavedWindowsStaysInTheWindowThatWasFrontmost)
{
    Views v;
    const WindowState saved = storedDocument(QStringLiteral("Kept"), false, true);
    ASSERT_TRUE(v.store.save(saved).has_value());
    const QUuid first = v.editedWindow();
    const QUuid second = v.editedWindow();
    v.show(first);
    v.show(second);
    // The second window was shown last, so the first is made frontmost by hand before the flag
    // goes up. The flag itself names no window.
    v.coordinator->setFrontmostSessionID(first);
    v.coordinator->noteKeyWindow(first);
    v.coordinator->setShowManageSavedLayouts(true);
    v.settle();
    ASSERT_NE(v.panel<ManageSavedLayoutsSheet>(first), nullptr);
    EXPECT_EQ(v.panel<ManageSavedLayoutsSheet>(second), nullptr);

    // A saved window opened while the sheet is up does not draw the sheet to itself.
    v.coordinator->openSavedWindow(saved.id);
    v.settle();
    EXPECT_EQ(v.coordinator->frontmostSessionID(), std::optional<QUuid>(first));
    EXPECT_NE(v.panel<ManageSavedLayoutsSheet>(first), nullptr);

    // Closing it in its window clears the application's flag; the other window cannot.
    v.view(second).refreshNow();
    v.panel<ManageSavedLayoutsSheet>(first)->doneButton()->click();
    v.settle();
    EXPECT_FALSE(v.coordinator->showManageSavedLayouts());
    EXPECT_EQ(v.panel<ManageSavedLayoutsSheet>(first), nullptr);
}

TEST(WindowViewSheets, OpeningFromManageSavedWindowsClosesTheSheetForGood)
{
    Views v;
    const WindowState saved = storedDocument(QStringLiteral("Kept"), false, true);
    ASSERT_TRUE(v.store.save(saved).has_value());
    const QUuid first = v.editedWindow();
    v.show(first);
    v.coordinator->setFrontmostSessionID(first);
    v.coordinator->setShowManageSavedLayouts(true);
    v.settle();
    ManageSavedLayoutsSheet *dialog = v.panel<ManageSavedLayoutsSheet>(first);
    ASSERT_NE(dialog, nullptr);
    dialog->openSaved(saved.id);
    v.settle();
    EXPECT_TRUE(v.open().isRegistered(saved.id));
    // The flag has to go down with the sheet; left up, it could bring the sheet back in the window
    // just opened.
    EXPECT_FALSE(v.coordinator->showManageSavedLayouts());
    EXPECT_EQ(v.panel<ManageSavedLayoutsSheet>(first), nullptr);
    // The opened window, now frontmost, shows no sheet when it appears.
    WindowView &opened = v.show(saved.id);
    EXPECT_FALSE(opened.sheetState().manageSavedWindows);
}

TEST(WindowViewSheets, SwitchingSourceAsksInThisWindowOnlyAndEscapeReturnsToThePicker)
{
    Views v;
    const QUuid first = v.editedWindow();
    const QUuid second = v.editedWindow();
    WindowView &view = v.show(first);
    v.show(second);
    v.coordinator->openLogSource(first);
    v.settle();
    ASSERT_TRUE(view.isSourcePickerShown());
    EXPECT_FALSE(view.lanesGrid()->isEnabled());

    // This window already has lanes, so choosing blank asks first instead of switching at once.
    // Escape must drop both the pending source and the session the prompt belonged to, and leave
    // the picker up.
    view.pickerChoseBlank();
    v.settle();
    QWidget *prompt = view.sheet(WindowSheet::sourceReplacePrompt);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(v.view(second).sheet(WindowSheet::sourceReplacePrompt), nullptr);
    Views::pressEscape(prompt);
    EXPECT_EQ(v.coordinator->pendingWindowSource(), std::nullopt);
    EXPECT_EQ(v.coordinator->sourceReplacePromptSessionID(), std::nullopt);
    EXPECT_EQ(view.sheet(WindowSheet::sourceReplacePrompt), nullptr);
    EXPECT_TRUE(view.isSourcePickerShown());

    // Cancel on a configured window's picker keeps its source and lanes.
    const WindowState before = v.model(first)->document();
    view.pickerCancelled();
    v.settle();
    EXPECT_FALSE(view.isSourcePickerShown());
    EXPECT_TRUE(view.lanesGrid()->isEnabled());
    EXPECT_EQ(v.model(first)->document().lanes.size(), before.lanes.size());
    EXPECT_EQ(v.model(first)->document().logSource, before.logSource);
}

TEST(WindowViewSheets, ANewWindowsPickerCancelClosesTheWindow)
{
    Views v;
    // A new window has no source yet, so it starts with the picker up. Cancelling leaves nothing
    // to go back to, and the session is unregistered.
    const QUuid id = v.coordinator->newWindow();
    WindowView &view = v.show(id);
    ASSERT_TRUE(view.isSourcePickerShown());
    ASSERT_NE(view.pickerCard(), nullptr);
    EXPECT_TRUE(view.pickerCard()->isVisible());
    view.pickerCancelled();
    v.settle();
    EXPECT_FALSE(v.open().isRegistered(id));
}

TEST(WindowViewSheets, TheBlurredStillUnderThePickerIsTakenAtMostFourTimesASecond)
{
    Views v;
    const QUuid id = v.editedWindow();
    WindowView &view = v.show(id);
    v.coordinator->openLogSource(id);
    v.settle();
    ASSERT_TRUE(view.isSourcePickerShown());
    // The lane columns' first scrolls to their tails end their own short tasks.
    v.scheduler.advance(1s);
    const int atOpening = view.pickerSnapshotCount();
    EXPECT_EQ(atOpening, 1);
    // Nothing changes: nothing is taken, nothing waits.
    EXPECT_EQ(v.scheduler.pendingCount(), 0u);
    WindowViewModel *model = v.model(id);
    // Two changes in a row share one snapshot, and it comes a quarter of a second after them even
    // though the opening one is at least a second old: at 249 ms the count is unchanged, at 250 ms
    // it is one higher.
    model->setLaneWidth(model->visibleLanes().front().id, 400);
    model->setLaneWidth(model->visibleLanes().front().id, 420);
    v.scheduler.advance(249ms);
    EXPECT_EQ(view.pickerSnapshotCount(), atOpening);
    v.scheduler.advance(1ms);
    EXPECT_EQ(view.pickerSnapshotCount(), atOpening + 1);
    // Another quiet second adds nothing, so the wait does not repeat by itself.
    v.scheduler.advance(1s);
    EXPECT_EQ(view.pickerSnapshotCount(), atOpening + 1);
}

} // namespace
