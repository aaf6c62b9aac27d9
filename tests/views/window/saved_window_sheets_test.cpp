/*
 * Drives the save sheet, the list of saved windows and the source replacement prompt with real
 * keys and clicks, over a coordinator harness whose store can be made to fail. Each sheet is built
 * on the coordinator and presented in a test window; the checks then look at the sheet, the
 * coordinator's pending requests and the store. A request is state in the coordinator that a sheet
 * must clear when it finishes, so many tests set it first and check afterwards that it is gone.
 * Closes and quits that wait for a save are followed through to their end.
 */
#include "support/CoordinatorHarness.h"
#include "support/SheetWindow.h"

#include "views/window/ManageSavedLayoutsSheet.h"
#include "views/window/SaveWindowLayoutSheet.h"
#include "views/window/SourceReplacePrompt.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace {

// Expected from both the save sheet and the replacement prompt, which have to word this problem
// alike.
const QString takenMessage = QStringLiteral("A saved window already uses this name.");

// One typed name and the problem it should raise. The label becomes part of the test's name, so it
// must be unique and made of letters and digits only.
struct SaveSheetCase {
    const char *label;
    QString typed;
    // Empty when the name is usable.
    std::optional<QString> message;
};

// The window under test is a saved window named "Mine"; another saved window is named "Alpha".
class SaveWindowNames : public ::testing::TestWithParam<SaveSheetCase> { };

TEST_P(SaveWindowNames, TheProblemShowsAsTypedAndAloneTurnsSaveOff)
{
    CoordinatorHarness h;
    // Stored before the sheet opens, so the name is already taken when the sheet first reads the
    // saved names.
    h.store.put(storedDocument(QStringLiteral("Alpha"), false, true));
    const QUuid id = h.editedWindow();
    // Gives the window a saved name of its own, which the "OwnSavedName" case types again.
    ASSERT_TRUE(h.coordinator->saveWindow(id, QStringLiteral("Mine")));
    SheetWindow w;
    auto *sheet = new SaveWindowLayoutSheet(*h.coordinator, id, QString());
    sheet->presentIn(*w.host);

    sheet->nameField()->setText(GetParam().typed);

    EXPECT_EQ(sheet->validationMessage(), GetParam().message);
    // The label is hidden when there is no problem, not merely left blank.
    EXPECT_EQ(sheet->messageLabel()->isVisibleTo(sheet), GetParam().message.has_value());
    EXPECT_EQ(sheet->messageLabel()->text(), GetParam().message.value_or(QString()));
    EXPECT_EQ(sheet->saveButton()->isEnabled(), !GetParam().message.has_value());
}

// Names are trimmed before they are checked, so " Alpha " collides with "Alpha", while "alpha"
// does not because case counts. The untitled form is reserved only with a positive number:
// "Untitled Window 3" is refused, but 0 and "x" are allowed.
INSTANTIATE_TEST_SUITE_P(Table, SaveWindowNames,
    ::testing::Values(SaveSheetCase{"Empty", QString(), QStringLiteral("Enter a name.")},
        SaveSheetCase{"Blank", QStringLiteral("  \t "), QStringLiteral("Enter a name.")},
        SaveSheetCase{"Trimmed", QStringLiteral("  Name \n"), std::nullopt},
        SaveSheetCase{"UntitledForm", QStringLiteral("Untitled Window 3"),
            QStringLiteral("Saved windows can\u2019t use Untitled Window names.")},
        SaveSheetCase{"UntitledZero", QStringLiteral("Untitled Window 0"), std::nullopt},
        SaveSheetCase{"UntitledWord", QStringLiteral("Untitled Window x"), std::nullopt},
        SaveSheetCase{"OtherSavedWindow", QStringLiteral(" Alpha "), takenMessage},
        SaveSheetCase{"OtherInOtherCase", QStringLiteral("alpha"), std::nullopt},
        SaveSheetCase{"OwnSavedName", QStringLiteral("Mine"), std::nullopt},
        SaveSheetCase{"Markup", QStringLiteral("<b>&[*]</b>"), std::nullopt}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(SaveWindowLayoutSheet, ReadsTheSavedNamesOnceAndAgainOnlyWhenTheSavedWindowsChange)
{
    CoordinatorHarness h;
    const QUuid id = h.editedWindow();
    const QUuid other = h.editedWindow();
    // Declared after the harness and so destroyed before it, while the coordinator given to the
    // sheet still exists.
    SheetWindow w;
    auto *sheet = new SaveWindowLayoutSheet(*h.coordinator, id, QString());
    sheet->presentIn(*w.host);
    // Counted after opening, so the reads that opening needs are left out and any later one shows
    // as a difference.
    const int listingsAtOpen = h.store.listings;

    w.type(QStringLiteral("Project Atlas"));
    EXPECT_EQ(h.store.listings, listingsAtOpen) << "typing read the store";
    EXPECT_EQ(sheet->validationMessage(), std::nullopt);

    // Another window takes the name meanwhile: the coordinator reports it and the sheet sees it.
    ASSERT_TRUE(h.coordinator->saveWindow(other, QStringLiteral("Project Atlas")));
    // The text in the field has not changed since it was valid. The verdict changes only because
    // the other window's save made the sheet look at the names again.
    EXPECT_EQ(sheet->validationMessage(), takenMessage);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
}

TEST(SaveWindowLayoutSheet, ReturnSavesAndEscapeOrCancelCancelsTheWaitingClose)
{
    // Both ways of cancelling must leave the same state, so each runs from the start on its own
    // harness.
    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "Cancel button" : "Escape");
        CoordinatorHarness h;
        const QUuid id = h.editedWindow();
        // The answer given when the close asks about unsaved edits. It does not save by itself: it
        // leaves the close waiting and requests the save sheet for this window.
        h.answers = {WindowDiscardDecision::save};
        h.open().performClose(id);
        ASSERT_EQ(h.coordinator->saveWindowLayoutSessionID(), id);
        SheetWindow w;
        auto *sheet = new SaveWindowLayoutSheet(*h.coordinator, id, QString());
        sheet->presentIn(*w.host);
        // The name field has to hold the focus at once, since the keys below are sent without a
        // click.
        ASSERT_TRUE(sheet->nameField()->hasFocus());

        // Return with a problem does nothing at all.
        w.key(Qt::Key_Return);
        // The sheet was opened with an empty name, which is a problem, so Return must neither save
        // nor close.
        EXPECT_TRUE(w.shows(sheet));
        if (byButton)
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        else
            w.key(Qt::Key_Escape);

        EXPECT_FALSE(w.shows(sheet));
        EXPECT_EQ(h.coordinator->saveWindowLayoutSessionID(), std::nullopt);
        // A pending action left behind could carry out the abandoned close after some later save.
        EXPECT_EQ(h.coordinator->pendingSaveAction(), std::nullopt);
        EXPECT_TRUE(h.open().isRegistered(id)) << "the close went ahead";
    }

    // The other outcome of the same waiting close: a usable name is saved and the close then
    // completes.
    CoordinatorHarness h;
    const QUuid id = h.editedWindow();
    h.answers = {WindowDiscardDecision::save};
    h.open().performClose(id);
    SheetWindow w;
    auto *sheet = new SaveWindowLayoutSheet(*h.coordinator, id, QString());
    sheet->presentIn(*w.host);
    w.type(QStringLiteral("Kept & <i>named</i>"));
    w.key(Qt::Key_Return);

    EXPECT_FALSE(w.shows(sheet));
    EXPECT_FALSE(h.open().isRegistered(id)) << "the waiting close did not go on";
    // Loaded from the store because the window itself is gone by now.
    const auto stored = h.store.load(id);
    ASSERT_TRUE(stored.has_value());
    // The name is kept character for character, with no escaping of the ampersand or the tags.
    EXPECT_EQ(stored->name, QStringLiteral("Kept & <i>named</i>"));
    EXPECT_TRUE(stored->isSavedLayout);
}

TEST(SaveWindowLayoutSheet, AFailedSaveStaysUpWithTheFailureUntilASaveWorks)
{
    CoordinatorHarness h;
    const QUuid id = h.editedWindow();
    // Requests the save with no close waiting behind it, so the window still exists after the
    // sheet has gone.
    h.coordinator->beginSaveWindow(id);
    SheetWindow w;
    auto *sheet = new SaveWindowLayoutSheet(*h.coordinator, id, QStringLiteral("Atlas"));
    sheet->presentIn(*w.host);
    // Set only once the sheet is up; from here the store refuses saves until the error is reset.
    h.store.saveError = StoreError{StoreError::Kind::writing, QStringLiteral("disk full")};

    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);

    EXPECT_TRUE(w.shows(sheet));
    EXPECT_EQ(sheet->messageLabel()->text(), QStringLiteral("Couldn\u2019t save this window."));
    EXPECT_TRUE(sheet->messageLabel()->isVisibleTo(sheet));
    // The name is still valid, and Save has to stay on or the user could not try again.
    EXPECT_TRUE(sheet->saveButton()->isEnabled()) << "a save failure alone keeps Save on";

    h.store.saveError.reset();
    w.key(Qt::Key_Return);
    EXPECT_FALSE(w.shows(sheet));
    // The successful retry must also clear the error held by the window's model, not just the text
    // in the sheet.
    EXPECT_EQ(h.model(id)->saveError(), std::nullopt);
}

// Each window's own host; the save sheet appears in whichever window the coordinator names,
// as the window view presents it.
struct SaveSheetWindows {
    // Held by reference, so the harness must outlive this object.
    CoordinatorHarness &h;
    std::map<QUuid, std::unique_ptr<SheetWindow>> windows;
    // The windows for which a sheet was presented, in the order the coordinator named them.
    QList<QUuid> asked;

    // Needs at least one ID, because the first window in the map serves as the connection's
    // context. The connection ends with that window, before the captured pointer to this object
    // becomes invalid. The object must stay where it is built for the same reason.
    explicit SaveSheetWindows(CoordinatorHarness &harness, const QList<QUuid> &ids)
        : h(harness)
    {
        for (const QUuid &id : ids)
            windows[id] = std::make_unique<SheetWindow>();
        QObject::connect(h.coordinator.get(), &AppCoordinator::saveWindowLayoutSessionIDChanged,
            windows.begin()->second->window.get(), [this] {
                // The signal also comes when the request is cleared, and then there is no ID and
                // nothing to present.
                const auto id = h.coordinator->saveWindowLayoutSessionID();
                if (!id || !windows.contains(*id))
                    return;
                asked.append(*id);
                SheetWindow &w = *windows[*id];
                auto *sheet = new SaveWindowLayoutSheet(
                    *h.coordinator, *id, h.coordinator->defaultSaveName(*id));
                sheet->presentIn(*w.host);
            });
    }
    // Gives null when the top sheet is of another kind or there is none. The ID must be one passed
    // to the constructor, as at() throws for any other.
    SaveWindowLayoutSheet *sheetIn(const QUuid &id) const
    {
        return qobject_cast<SaveWindowLayoutSheet *>(windows.at(id)->top());
    }
};

TEST(SaveWindowLayoutSheet, SaveDuringAQuitGoesOnToTheNextEditedWindowAndThenQuits)
{
    CoordinatorHarness h;
    const QUuid one = h.editedWindow();
    const QUuid other = h.editedWindow();
    // Connected before the quit begins, because the first sheet is requested while
    // terminateReply() is still running.
    SaveSheetWindows windows(h, {one, other});
    // One answer for each edited window, since the quit asks about them one at a time.
    h.answers = {WindowDiscardDecision::save, WindowDiscardDecision::save};

    // The reply is put off because a save sheet is now waiting; the final answer arrives later
    // through terminateAnswers.
    ASSERT_EQ(h.coordinator->terminateReply(), TerminateReply::later);
    ASSERT_EQ(windows.asked.size(), 1);
    // The test does not rely on which window is asked first, but takes the order from what was
    // recorded.
    const QUuid first = windows.asked.front();
    const QUuid second = first == one ? other : one;
    windows.windows[first]->activate();
    SaveWindowLayoutSheet *firstSheet = windows.sheetIn(first);
    ASSERT_NE(firstSheet, nullptr);
    firstSheet->nameField()->setText(QStringLiteral("First"));
    windows.windows[first]->key(Qt::Key_Return);

    EXPECT_EQ(windows.sheetIn(first), nullptr);
    // Finishing the first save is what brings up the second sheet, with nothing else prompting it.
    EXPECT_EQ(windows.asked, (QList<QUuid>{first, second}));
    EXPECT_EQ(h.alertNames.size(), 2) << "the second window was not asked about";
    EXPECT_TRUE(h.terminateAnswers.isEmpty()) << "the quit was answered before the second save";
    SaveWindowLayoutSheet *secondSheet = windows.sheetIn(second);
    ASSERT_NE(secondSheet, nullptr);
    secondSheet->nameField()->setText(QStringLiteral("Second"));
    QTest::mouseClick(secondSheet->saveButton(), Qt::LeftButton);

    // Exactly one answer, given only after the last save.
    EXPECT_EQ(h.terminateAnswers, QList<bool>{true});
    EXPECT_EQ(h.store.savedLayoutNames(), (QSet<QString>{"First", "Second"}));
}

TEST(ManageSavedLayoutsSheet, WithoutSavedWindowsShowsTheEmptyTextAndDone)
{
    CoordinatorHarness h;
    // Turned on as the menu request would be, so the test can see that Done turns it off again.
    h.coordinator->setShowManageSavedLayouts(true);
    SheetWindow w;
    auto *sheet = new ManageSavedLayoutsSheet(*h.coordinator);
    sheet->presentIn(*w.host);

    EXPECT_TRUE(sheet->emptyLabel()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->emptyLabel()->text(), QStringLiteral("No saved windows"));
    // The empty text keeps a minimum height, so the sheet does not shrink to a single line.
    EXPECT_GE(sheet->emptyLabel()->height(), ManageSavedLayoutsSheet::emptyMinimumHeight);
    EXPECT_FALSE(sheet->listArea()->isVisibleTo(sheet));

    w.key(Qt::Key_Return);
    EXPECT_FALSE(w.shows(sheet));
    EXPECT_FALSE(h.coordinator->showManageSavedLayouts());
}

TEST(ManageSavedLayoutsSheet, ListsByNameAsTypedAndAnOpenWindowHasNoButtons)
{
    CoordinatorHarness h;
    const WindowState beta = storedDocument(QStringLiteral("beta"), false, true);
    const WindowState alpha = storedDocument(QStringLiteral("Alpha"), false, true);
    const WindowState markup = storedDocument(QStringLiteral("<b>&[*]"), false, true);
    // Stored in an order other than the expected one, so the listing has to sort: "<" comes before
    // "A", and "A" before "b".
    for (const WindowState &document : {beta, alpha, markup})
        h.store.put(document);
    // An open window's row shows a caption in place of its Open and Delete buttons, so neither can
    // act on a window in use.
    h.coordinator->openSavedWindow(beta.id);
    h.coordinator->setShowManageSavedLayouts(true);
    SheetWindow w;
    auto *sheet = new ManageSavedLayoutsSheet(*h.coordinator);
    sheet->presentIn(*w.host);

    QStringList names;
    for (const auto &row : sheet->rows())
        names.append(row.name);
    EXPECT_EQ(names, (QStringList{"<b>&[*]", "Alpha", "beta"}));
    QLabel *markupName = sheet->nameLabel(markup.id);
    ASSERT_NE(markupName, nullptr);
    // As plain text the "<b>" is shown as typed; rich text would swallow it as a tag.
    EXPECT_EQ(markupName->textFormat(), Qt::PlainText);
    EXPECT_EQ(markupName->text(), QStringLiteral("<b>&[*]"));
    ASSERT_NE(sheet->openButton(markup.id), nullptr);
    // The row's name is part of the accessible name, which tells the otherwise identical buttons
    // apart for a screen reader.
    EXPECT_EQ(sheet->openButton(markup.id)->accessibleName(), QStringLiteral("Open <b>&[*]"));
    EXPECT_EQ(sheet->deleteButton(markup.id)->accessibleName(), QStringLiteral("Delete <b>&[*]"));
    EXPECT_EQ(sheet->openButton(markup.id)->toolTip(), QStringLiteral("Open window"));
    EXPECT_EQ(sheet->deleteButton(markup.id)->toolTip(), QStringLiteral("Delete window"));
    ASSERT_NE(sheet->openCaption(beta.id), nullptr);
    EXPECT_EQ(sheet->openCaption(beta.id)->text(), QStringLiteral("Window open"));
    // The lookups give null for a button that the row does not have.
    EXPECT_EQ(sheet->openButton(beta.id), nullptr);
    EXPECT_EQ(sheet->deleteButton(beta.id), nullptr);
}

TEST(ManageSavedLayoutsSheet, ManyRowsScrollWithinTheCap)
{
    CoordinatorHarness h;
    // Thirty rows, "Window 00" to "Window 29", are more than fit under the height limit.
    for (int n = 0; n < 30; ++n)
        h.store.put(
            storedDocument(QStringLiteral("Window %1").arg(n, 2, 10, QChar(u'0')), false, true));
    SheetWindow w;
    auto *sheet = new ManageSavedLayoutsSheet(*h.coordinator);
    sheet->presentIn(*w.host);

    EXPECT_EQ(sheet->listArea()->height(), ManageSavedLayoutsSheet::listMaximumHeight);
    // The content being taller than the area is what shows that the rows scroll and were not
    // squeezed to fit.
    EXPECT_GT(sheet->listArea()->widget()->sizeHint().height(),
        ManageSavedLayoutsSheet::listMaximumHeight);
}

TEST(ManageSavedLayoutsSheet, DeleteRemovesTheRowAtOnceAndTheSheetStays)
{
    CoordinatorHarness h;
    const WindowState alpha = storedDocument(QStringLiteral("Alpha"), false, true);
    const WindowState beta = storedDocument(QStringLiteral("Beta"), false, true);
    h.store.put(alpha);
    h.store.put(beta);
    h.coordinator->setShowManageSavedLayouts(true);
    SheetWindow w;
    auto *sheet = new ManageSavedLayoutsSheet(*h.coordinator);
    sheet->presentIn(*w.host);

    // The click alone deletes; no confirmation is answered here.
    QTest::mouseClick(sheet->deleteButton(alpha.id), Qt::LeftButton);

    EXPECT_TRUE(w.shows(sheet));
    EXPECT_FALSE(h.store.contains(alpha.id));
    // Stops the test here if the count is wrong, since the next line reads the first row.
    ASSERT_EQ(sheet->rows().size(), 1);
    EXPECT_EQ(sheet->rows().front().name, QStringLiteral("Beta"));
    EXPECT_EQ(sheet->deleteButton(alpha.id), nullptr);
    // Deleting does not finish the sheet, so the request stays on until the user is done.
    EXPECT_TRUE(h.coordinator->showManageSavedLayouts());
}

TEST(ManageSavedLayoutsSheet, OpeningWithdrawsTheRequestBeforeTheOpenedWindowAppears)
{
    CoordinatorHarness h;
    const WindowState alpha = storedDocument(QStringLiteral("Alpha"), false, true);
    h.store.put(alpha);
    // A window to be frontmost at first, so that opening the saved one is a real change and sends
    // the signal.
    const QUuid presenting = h.editedWindow();
    h.coordinator->setFrontmostSessionID(presenting);
    h.coordinator->setShowManageSavedLayouts(true);
    SheetWindow w;
    auto *sheet = new ManageSavedLayoutsSheet(*h.coordinator);
    sheet->presentIn(*w.host);
    // What the opened window would find as it becomes frontmost on appearing.
    std::optional<bool> requestedWhenFrontmostMoved;
    QObject::connect(
        h.coordinator.get(), &AppCoordinator::frontmostSessionIDChanged, w.window.get(), [&] {
            // Samples the request during the signal. Reading it after the click could not tell
            // whether it was withdrawn before or after the window came to the front.
            if (h.coordinator->frontmostSessionID() == alpha.id)
                requestedWhenFrontmostMoved = h.coordinator->showManageSavedLayouts();
        });

    QTest::mouseClick(sheet->openButton(alpha.id), Qt::LeftButton);

    EXPECT_TRUE(h.open().isRegistered(alpha.id));
    EXPECT_EQ(requestedWhenFrontmostMoved, std::optional<bool>(false));
    EXPECT_FALSE(w.shows(sheet));
    EXPECT_FALSE(h.coordinator->showManageSavedLayouts());
}

// A window with a source and a sample source waiting for the prompt's answer.
struct ReplacePrompt {
    // Must come first: the ID below is made from it, and as members are destroyed in reverse order
    // it also outlives the window and its sheet.
    CoordinatorHarness h;
    QUuid id = h.editedWindow();
    SheetWindow w;
    SourceReplacePrompt *prompt = nullptr;

    // Sets by hand what choosing the sample in the picker would leave behind: an open picker in
    // its switch flow, a pending source and a request for the prompt. Tests can then check which
    // of these an answer clears.
    ReplacePrompt()
    {
        h.coordinator->setWindowPickerSessionID(id);
        h.coordinator->setWindowPickerIsSwitchFlow(true);
        h.coordinator->setPendingWindowSource(PendingWindowSource::hostSample());
        h.coordinator->setSourceReplacePromptSessionID(id);
        prompt = new SourceReplacePrompt(
            *h.coordinator, id, h.coordinator->replacePromptProposedName(id));
        prompt->presentIn(*w.host);
    }
    // Counts distinct names, which is enough here because the tests save under one name at most.
    int savedWindowCount() const { return int(h.store.savedLayoutNames().size()); }
};

TEST(SourceReplacePrompt, ASavedWindowIsOfferedAFreeNameAndItsOwnNameIsTaken)
{
    ReplacePrompt r;
    // The prompt already showing was built before this save, so a second one is made below to get
    // a fresh proposal.
    ASSERT_TRUE(r.h.coordinator->saveWindow(r.id, QStringLiteral("Saved Window 1")));
    auto *prompt = new SourceReplacePrompt(
        *r.h.coordinator, r.id, r.h.coordinator->replacePromptProposedName(r.id));

    EXPECT_EQ(prompt->nameField()->text(), QStringLiteral("Saved Window 2"));
    EXPECT_EQ(prompt->validationMessage(), std::nullopt);
    prompt->nameField()->setText(QStringLiteral("Saved Window 1"));
    // Unlike in the save sheet, the window's own saved name is refused here: the prompt stores a
    // separate copy, which needs a free name.
    EXPECT_EQ(prompt->validationMessage(), takenMessage);
    EXPECT_FALSE(prompt->saveButton()->isEnabled());
    // This prompt was never presented in a window, so the test deletes it itself.
    delete prompt;
}

TEST(SourceReplacePrompt, EscapeOrCancelLeavesNothingPendingAndThePickerOpen)
{
    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "Cancel button" : "Escape");
        ReplacePrompt r;
        if (byButton)
            QTest::mouseClick(r.prompt->cancelButton(), Qt::LeftButton);
        else
            r.w.key(Qt::Key_Escape);

        EXPECT_FALSE(r.w.shows(r.prompt));
        EXPECT_EQ(r.h.coordinator->pendingWindowSource(), std::nullopt);
        EXPECT_EQ(r.h.coordinator->sourceReplacePromptSessionID(), std::nullopt);
        // Cancelling goes back one step only, so the user can choose another source in the picker.
        EXPECT_EQ(r.h.coordinator->windowPickerSessionID(), r.id);
        EXPECT_TRUE(r.h.open().isRegistered(r.id));
    }
}

TEST(SourceReplacePrompt, DontSaveSwitchesWithoutASavedWindowAndSaveKeepsExactlyOne)
{
    {
        ReplacePrompt r;
        QTest::mouseClick(r.prompt->dontSaveButton(), Qt::LeftButton);
        EXPECT_FALSE(r.w.shows(r.prompt));
        // The sample replaces the window, so the old ID is no longer registered.
        EXPECT_FALSE(r.h.open().isRegistered(r.id)) << "the sample did not take the window";
        EXPECT_EQ(r.savedWindowCount(), 0);
    }
    // A new fixture, built after the first has been destroyed, so both answers start from the same
    // state.
    ReplacePrompt r;
    r.prompt->nameField()->setText(QStringLiteral("Before the sample"));
    r.w.key(Qt::Key_Return);
    EXPECT_FALSE(r.w.shows(r.prompt));
    EXPECT_FALSE(r.h.open().isRegistered(r.id));
    // Comparing the whole set shows both that the typed name was used and that no second copy was
    // stored.
    EXPECT_EQ(r.h.store.savedLayoutNames(), QSet<QString>{"Before the sample"});
}

TEST(SourceReplacePrompt, ReturnDoesNothingWhileTheNameHasAProblem)
{
    ReplacePrompt r;
    // Clearing the field replaces the valid proposal and raises the problem at once.
    r.prompt->nameField()->clear();
    EXPECT_EQ(r.prompt->messageLabel()->text(), QStringLiteral("Enter a name."));
    r.w.key(Qt::Key_Return);
    EXPECT_TRUE(r.w.shows(r.prompt));
    // The refused Return leaves the source pending, so the prompt can still be answered.
    EXPECT_EQ(r.h.coordinator->pendingWindowSource(), PendingWindowSource::hostSample());
}

TEST(SourceReplacePrompt, ASaveThatCannotBeStoredSaysSoAndKeepsTheWindowAndItsSource)
{
    ReplacePrompt r;
    // A copy taken before the attempt, to compare with the window's document after the failure.
    const WindowState before = r.h.model(r.id)->document();
    r.h.store.saveError = StoreError{StoreError::Kind::writing, QStringLiteral("disk full")};

    QTest::mouseClick(r.prompt->saveButton(), Qt::LeftButton);

    EXPECT_TRUE(r.w.shows(r.prompt));
    EXPECT_TRUE(r.prompt->messageLabel()->isVisibleTo(r.prompt));
    EXPECT_EQ(r.prompt->messageLabel()->text(), AppCoordinator::saveCopyFailedText);
    // The lines below read the window's model, which is only there while the window is registered.
    ASSERT_TRUE(r.h.open().isRegistered(r.id));
    EXPECT_EQ(r.h.model(r.id)->document().logSource, before.logSource);
    EXPECT_EQ(r.h.model(r.id)->document().lanes.size(), before.lanes.size());
    // The switch must wait for a successful save, or the old window's contents would be lost.
    // Keeping the source pending lets the next attempt carry on with it.
    EXPECT_EQ(r.h.coordinator->pendingWindowSource(), PendingWindowSource::hostSample());
    EXPECT_EQ(r.savedWindowCount(), 0);

    // Once the store works again the same Save goes through.
    r.h.store.saveError.reset();
    r.w.key(Qt::Key_Return);
    EXPECT_FALSE(r.w.shows(r.prompt));
    // The failed attempt left no copy behind, so the retry makes the first and only one.
    EXPECT_EQ(r.savedWindowCount(), 1);
}

} // namespace
