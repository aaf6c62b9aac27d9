/*
 * Runs an AppCoordinator inside a CoordinatorHarness and checks what becomes of windows, prompts
 * and stored documents as the user picks a source, closes, saves, renames or quits. Windows start
 * either from newWindow(), which awaits a source, or from editedWindow(), which has user edits to
 * lose. Alerts are answered from the harness's answers list, which has to be filled before the
 * call that asks; sheets and the replace prompt are answered by further calls on the coordinator.
 * Results are read from the registry of open windows, the window's model and the store, so a test
 * can tell a closed window from a deleted document.
 */
#include "support/CoordinatorHarness.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// One value for each branch of choose(), which supplies the extra data that an archive or a
// simulator needs.
enum class Choice { blank, sample, archive, simulator };

// What a fresh window must look like after a choice. The edited flag is the expected
// hasUserEdits(): only the blank row expects false, which is why such a window can later close
// without a question.
struct NewWindowChoiceCase {
    const char *label;
    Choice choice;
    SessionLogSource source;
    bool edited;
    bool globalStream;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case type. Without it a failing case would be printed as raw bytes.
void PrintTo(const NewWindowChoiceCase &value, std::ostream *out)
{
    *out << value.label;
}

class NewWindowChoice : public ::testing::TestWithParam<NewWindowChoiceCase> { };

// Makes the choice through the same coordinator call for new and for configured windows, so both
// parameterized suites and the simulator tests share it.
void choose(CoordinatorHarness &h, Choice choice, const QUuid &id)
{
    const SimulatorDevice device{
        QStringLiteral("UDID-1"), QStringLiteral("Phone"), QStringLiteral("iOS 17.2")};
    switch (choice) {
    case Choice::blank:
        h.coordinator->chooseBlankSource(id);
        break;
    case Choice::sample:
        h.coordinator->chooseSampleSource(id);
        break;
    case Choice::archive:
        // The path has to be in place before the call, because chooseLogArchiveForWindow()
        // receives only the window's id.
        h.chosenArchive = QStringLiteral("/logs/field.logarchive");
        h.coordinator->chooseLogArchiveForWindow(id);
        break;
    case Choice::simulator:
        // The last argument is read from the window's state before the call: false for a window
        // still awaiting setup, true for one that already has a source.
        h.coordinator->applySimulator(device, id, !h.open().isAwaitingSetup(id));
        break;
    }
}

// A new window has nothing to replace, so a single choice must finish the setup: the picker goes
// away and no replace prompt appears, even for sources that leave the window marked as edited.
TEST_P(NewWindowChoice, TakesTheSourceAtOnceAndLeavesSetup)
{
    const auto param = GetParam();
    CoordinatorHarness h;
    const auto id = h.coordinator->newWindow();
    ASSERT_EQ(h.coordinator->windowPickerSessionID(), id);
    EXPECT_FALSE(h.coordinator->windowPickerIsSwitchFlow());

    choose(h, param.choice, id);

    const auto *model = h.model(id);
    // An ASSERT because the lines below dereference the model; a null has to end the test here.
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(h.open().isAwaitingSetup(id));
    EXPECT_EQ(model->document().logSource, param.source);
    EXPECT_EQ(model->document().baseUsesGlobalLogStream, param.globalStream);
    EXPECT_FALSE(model->document().lanes.isEmpty());
    EXPECT_FALSE(h.coordinator->windowPickerSessionID().has_value());
    EXPECT_FALSE(h.coordinator->sourceReplacePromptSessionID().has_value());
    // The harness's scheduler has not been advanced, so the chosen source must be in the store
    // already and may not wait for a delayed save.
    EXPECT_EQ(h.store.load(id)->logSource, param.source);
    if (param.choice == Choice::sample) {
        EXPECT_EQ(model->document().name, AppCoordinator::samplePresetName);
    }
    EXPECT_EQ(model->hasUserEdits(), param.edited);
}

// The label becomes the end of the test's name, as in
// Sources/NewWindowChoice.TakesTheSourceAtOnceAndLeavesSetup/blank. Labels therefore have to be
// unique and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sources, NewWindowChoice,
    ::testing::Values(
        NewWindowChoiceCase{"blank", Choice::blank, SessionLogSource::host, false, false},
        NewWindowChoiceCase{"sample", Choice::sample, SessionLogSource::host, true, false},
        NewWindowChoiceCase{"archive", Choice::archive, SessionLogSource::logArchive, true, true},
        NewWindowChoiceCase{
            "simulator", Choice::simulator, SessionLogSource::simulatorStub, true, true}),
    [](const auto &info) { return std::string(info.param.label); });

// The counterpart of the blank row above, which expects lanes with the setting left alone. The
// setting has to be changed before the window is made.
TEST(NewWindowChoiceSettings, WindowsWithoutLanesWhenTheSettingSaysSo)
{
    CoordinatorHarness h;
    h.settings.setCreateNewWindowsWithoutLanes(true);
    const auto id = h.coordinator->newWindow();
    h.coordinator->chooseBlankSource(id);
    EXPECT_TRUE(h.model(id)->document().lanes.isEmpty());
}

// The pending kind is what the coordinator must hold while the replace prompt waits for its
// answer.
struct ExistingChoiceCase {
    const char *label;
    Choice choice;
    PendingWindowSource::Kind pending;
};

void PrintTo(const ExistingChoiceCase &value, std::ostream *out)
{
    *out << value.label;
}

class ExistingWindowChoice : public ::testing::TestWithParam<ExistingChoiceCase> { };

// Replacing takes two steps. The choice only parks the source in pendingWindowSource() and raises
// the prompt; replaceSourceInCurrentWindow() then applies it and clears prompt, pending source and
// picker together. An archive is put into the same document, while blank and sample swap in a new
// document under a new id.
TEST_P(ExistingWindowChoice, AsksBeforeReplacingAndReplacesInTheSamePlatformWindow)
{
    const auto param = GetParam();
    CoordinatorHarness h;
    const auto id = h.editedWindow();
    // Where the platform window is on screen, recorded as it moved.
    const WindowFrameCodable frame{40, 60, 900, 700};
    h.model(id)->setWindowFrame(frame.x, frame.y, frame.width, frame.height);
    // Opening the log source on a configured window makes the picker a switch flow; newWindow()
    // does not.
    h.coordinator->openLogSource(id);
    EXPECT_TRUE(h.coordinator->windowPickerIsSwitchFlow());

    choose(h, param.choice, id);
    ASSERT_EQ(h.coordinator->sourceReplacePromptSessionID(), id);
    // Has to be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(h.coordinator->pendingWindowSource().has_value());
    EXPECT_EQ(h.coordinator->pendingWindowSource()->kind, param.pending);

    h.coordinator->replaceSourceInCurrentWindow();
    EXPECT_FALSE(h.coordinator->sourceReplacePromptSessionID().has_value());
    EXPECT_FALSE(h.coordinator->pendingWindowSource().has_value());
    EXPECT_FALSE(h.coordinator->windowPickerSessionID().has_value());

    const auto ids = h.open().windowIDs();
    // One window before and one after: the replacement may neither leave the old window beside the
    // new one nor close without a successor.
    ASSERT_EQ(ids.size(), 1);
    // The window in that platform window keeps its frame, now and at the next launch.
    EXPECT_EQ(h.model(ids.first())->document().windowFrame, frame);
    ASSERT_TRUE(h.store.load(ids.first()).has_value());
    EXPECT_EQ(h.store.load(ids.first())->windowFrame, frame);
    // An archive keeps the window's id, so the checks below, which expect a new id and a deleted
    // old document, do not apply to it.
    if (param.pending == PendingWindowSource::Kind::logArchive) {
        EXPECT_EQ(ids.first(), id);
        EXPECT_EQ(h.model(id)->document().logSource, SessionLogSource::logArchive);
        return;
    }
    // Blank and sample: a new window in the same platform window; the old document is gone.
    const auto newID = ids.first();
    EXPECT_NE(newID, id);
    EXPECT_FALSE(h.store.contains(id));
    EXPECT_EQ(h.open().controller(newID)->windowID(), newID);
    // The log is looked up under the old id and must hold exactly one rebind, to the new id. That
    // shows the existing controller was carried over to the new document.
    EXPECT_EQ(h.controllerLogs[id].rebinds, QList<QUuid>{newID});
    EXPECT_FALSE(h.open().hasController(id));
}

// There is no simulator row, because applying a device to a configured window raises no prompt;
// ExistingWindowSimulator covers that path.
INSTANTIATE_TEST_SUITE_P(Sources, ExistingWindowChoice,
    ::testing::Values(
        ExistingChoiceCase{"blank", Choice::blank, PendingWindowSource::Kind::hostBlank},
        ExistingChoiceCase{"sample", Choice::sample, PendingWindowSource::Kind::hostSample},
        ExistingChoiceCase{"archive", Choice::archive, PendingWindowSource::Kind::logArchive}),
    [](const auto &info) { return std::string(info.param.label); });

// Changing the device touches only the source, so nothing the user configured is lost and no
// replace prompt is needed.
TEST(ExistingWindowSimulator, ANewDeviceKeepsLanesAndBaseFilter)
{
    CoordinatorHarness h;
    const auto id = h.editedWindow();
    // A copy taken before the choice. Reading the lanes only afterwards would compare the document
    // with itself.
    const auto lanes = h.model(id)->document().lanes;
    choose(h, Choice::simulator, id);
    EXPECT_EQ(h.model(id)->document().lanes, lanes);
    EXPECT_EQ(h.model(id)->document().simulatorDeviceID, QStringLiteral("UDID-1"));
    EXPECT_FALSE(h.coordinator->sourceReplacePromptSessionID().has_value());
}

// The copy has to be written before the window is replaced. The first attempt fails and must leave
// prompt, pending source, window and store as they were, so that the second attempt can succeed
// without choosing the source again.
TEST(ReplacePrompt, SaveACopyFirstKeepsTheConfigurationWhenTheCopyCannotBeWritten)
{
    CoordinatorHarness h;
    const auto id = h.editedWindow();
    h.coordinator->chooseSampleSource(id);
    // Taken after the choice and before the failing save, so a half-written copy would show up as
    // an extra id.
    const auto before = h.store.storedWindowIDs();

    // The error stays in force for saves until reset() below.
    h.store.saveError = StoreError{StoreError::Kind::writing, QStringLiteral("disk full")};
    h.coordinator->saveCurrentThenReplaceSource(QStringLiteral("Kept layout"));
    EXPECT_EQ(h.coordinator->sourceReplacePromptSessionID(), id);
    EXPECT_TRUE(h.coordinator->pendingWindowSource().has_value());
    EXPECT_EQ(h.coordinator->sourceReplacePromptError(), AppCoordinator::saveCopyFailedText);
    EXPECT_TRUE(h.open().isRegistered(id));
    EXPECT_EQ(h.store.storedWindowIDs(), before);

    h.store.saveError.reset();
    // Read directly before the successful attempt, so the check for revision + 1 proves exactly
    // one announcement for the one new saved layout.
    const auto revision = h.coordinator->savedLayoutsListRevision();
    // Surrounding white space is trimmed before the name is used: "  Kept layout \n" is stored as
    // "Kept layout".
    h.coordinator->saveCurrentThenReplaceSource(QStringLiteral("  Kept layout \n"));
    EXPECT_FALSE(h.coordinator->sourceReplacePromptSessionID().has_value());
    EXPECT_FALSE(h.coordinator->sourceReplacePromptError().has_value());
    EXPECT_EQ(h.coordinator->savedLayoutsListRevision(), revision + 1);
    const auto savedNames = h.store.savedLayoutNames();
    EXPECT_TRUE(savedNames.contains(QStringLiteral("Kept layout")));
    // The pending source was a sample, which brings a new window id, so the old id must no longer
    // be registered.
    EXPECT_FALSE(h.open().isRegistered(id));
}

// Covers an empty name, a blank one, an untitled-window name and the name of a stored saved
// window. One window serves all four, because a refusal must leave the prompt up and ready for the
// next name.
TEST(ReplacePrompt, RefusedNamesLeaveThePromptUp)
{
    CoordinatorHarness h;
    h.store.put(storedDocument(QStringLiteral("Taken"), false, true));
    const auto id = h.editedWindow();
    h.coordinator->chooseBlankSource(id);
    for (const auto *name : {"", "   ", "Untitled Window 3", "Taken"}) {
        h.coordinator->saveCurrentThenReplaceSource(QString::fromUtf8(name));
        EXPECT_EQ(h.coordinator->sourceReplacePromptSessionID(), id) << name;
        EXPECT_TRUE(h.open().isRegistered(id)) << name;
    }
}

// Dismissing the picker depends on the window's state. A window still awaiting setup has nothing
// worth keeping and goes away with its document; a configured window only loses the picker.
TEST(Picker, CancellingABrandNewWindowClosesItAndDeletesItsDocument)
{
    CoordinatorHarness h;
    const auto id = h.coordinator->newWindow();
    h.coordinator->dismissWindowPicker();
    EXPECT_FALSE(h.open().isRegistered(id));
    EXPECT_FALSE(h.store.contains(id));

    const auto configured = h.editedWindow();
    h.coordinator->openLogSource(configured);
    h.coordinator->dismissWindowPicker();
    EXPECT_TRUE(h.open().isRegistered(configured));
}

// Resuming asks the lister for booted devices. If the window's device is among them the stream
// starts; if not, the simulator picker comes up for the user to choose another.
TEST(Resume, SimulatorWindowsStreamOnlyWhileTheirDeviceIsBooted)
{
    CoordinatorHarness h;
    const auto id = h.coordinator->newWindow();
    choose(h, Choice::simulator, id);
    h.model(id)->stopStreaming();

    for (const bool booted : {true, false}) {
        h.lister.answerAtOnce = true;
        // Only the identifier is filled in, while the window was given a device with a name and a
        // system version. The stream must start all the same, so the match may rest on nothing but
        // the identifier.
        h.lister.devices = booted ? QList<SimulatorDevice>{{QStringLiteral("UDID-1"), {}, {}}}
                                  : QList<SimulatorDevice>{};
        // Clears what the previous round left behind. The booted round ends with a running stream,
        // which would otherwise still be running when the round without devices is checked.
        h.coordinator->setSimulatorPickerSessionID(std::nullopt);
        h.model(id)->stopStreaming();
        h.coordinator->resumeStreamForSource(id);
        // Several deliveries, so that work queued while one is handled also gets its turn before
        // the checks.
        for (int i = 0; i < 3; ++i)
            h.deliverQueued();
        EXPECT_EQ(h.model(id)->isStreaming(), booted);
        EXPECT_EQ(h.coordinator->simulatorPickerSessionID().has_value(), !booted);
        EXPECT_EQ(h.coordinator->bootedSimulators(), h.lister.devices);
    }
}

// The closes flag describes the state right after performClose(): window unregistered and document
// deleted. The save row has it false because the window stays open until its sheet is completed.
struct CloseCase {
    const char *label;
    WindowDiscardDecision answer;
    bool closes;
    bool sheet;
};

void PrintTo(const CloseCase &value, std::ostream *out)
{
    *out << value.label;
}

class ClosePrompt : public ::testing::TestWithParam<CloseCase> { };

// The answer decides how far the close gets. Discard finishes it, cancel drops it, and save turns
// it into a pending action that the save sheet completes.
TEST_P(ClosePrompt, AnEditedWindowAsksBeforeClosing)
{
    const auto param = GetParam();
    CoordinatorHarness h;
    const auto id = h.editedWindow();
    // Filled before performClose(), since the alert is asked and answered within that call.
    h.answers = {param.answer};
    h.open().performClose(id);
    ASSERT_EQ(h.alertNames.size(), 1);
    EXPECT_EQ(h.open().isRegistered(id), !param.closes);
    EXPECT_EQ(h.store.contains(id), !param.closes);
    EXPECT_EQ(h.coordinator->saveWindowLayoutSessionID().has_value(), param.sheet);
    // Only the save row has a sheet, and so a second half to check.
    if (!param.sheet)
        return;
    EXPECT_EQ(h.coordinator->pendingSaveAction(), PendingSaveAction::closeWindow);
    // A successful save carries out the pending close. The document survives this time, now as a
    // saved layout.
    ASSERT_TRUE(h.coordinator->saveWindow(id, QStringLiteral("Kept")));
    EXPECT_FALSE(h.open().isRegistered(id));
    EXPECT_TRUE(h.store.load(id)->isSavedLayout);
    // Still the one alert from the start: the close that follows the save must not ask again.
    EXPECT_EQ(h.alertNames.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, ClosePrompt,
    ::testing::Values(CloseCase{"save", WindowDiscardDecision::save, false, true},
        CloseCase{"discard", WindowDiscardDecision::discard, true, false},
        CloseCase{"cancel", WindowDiscardDecision::cancel, false, false}),
    [](const auto &info) { return std::string(info.param.label); });

// Three reasons for not asking: no source chosen yet, no user edits, or a real name of its own. An
// id that belongs to no window may close as well.
TEST(ClosePromptCases, WindowsThatNeedNoQuestion)
{
    CoordinatorHarness h;
    const auto awaiting = h.coordinator->newWindow();
    const auto unedited = h.coordinator->newWindow();
    h.coordinator->chooseBlankSource(unedited);
    const auto saved = h.editedWindow();
    // editedWindow() alone would raise the alert, as ClosePrompt shows; the rename to a real name
    // is what removes the need to ask.
    ASSERT_TRUE(h.model(saved)->rename(QStringLiteral("Radio")));
    for (const auto &id : {awaiting, unedited, saved})
        EXPECT_TRUE(h.coordinator->shouldCloseWindow(id));
    EXPECT_TRUE(h.alertNames.isEmpty());
    EXPECT_TRUE(h.coordinator->shouldCloseWindow(QUuid::createUuid()));
}

// Cancelling the sheet drops the pending close but must not count as a save. The edits stay
// marked, so the window is still one that asks before closing.
TEST(ClosePromptCases, CancellingTheSheetKeepsTheWindowEdited)
{
    CoordinatorHarness h;
    const auto id = h.editedWindow();
    h.answers = {WindowDiscardDecision::save};
    h.open().performClose(id);
    h.coordinator->cancelSaveWindow(id);
    EXPECT_TRUE(h.open().isRegistered(id));
    EXPECT_TRUE(h.model(id)->hasUserEdits());
    EXPECT_FALSE(h.coordinator->pendingSaveAction().has_value());
}

// Proposals start from the window's own number and skip names already taken. Problems are reported
// as the text for the user, with nullopt for a name that can be used.
TEST(SaveNames, ProposalsAndProblems)
{
    CoordinatorHarness h;
    h.store.put(storedDocument(QStringLiteral("Saved Window 3"), false, true));
    const auto id = h.coordinator->newWindow();
    ASSERT_TRUE(h.model(id)->rename(QStringLiteral("Untitled Window 3")));
    // Untitled Window 3 suggests Saved Window 3, which the stored document already uses, so the
    // next number is proposed. The unknown id below has no number to start from and gets 1.
    EXPECT_EQ(h.coordinator->defaultSaveName(id), QStringLiteral("Saved Window 4"));
    EXPECT_EQ(
        h.coordinator->defaultSaveName(QUuid::createUuid()), QStringLiteral("Saved Window 1"));
    // White space alone counts as no name. Untitled Window 2 is reserved but Untitled Window 0 is
    // not, and taken names are compared with case, so "saved window 3" is free beside "Saved
    // Window 3".
    const struct {
        const char *name;
        std::optional<QString> problem;
    } cases[] = {
        {" \n", QStringLiteral("Enter a name.")},
        {"Untitled Window 2",
            QStringLiteral("Saved windows can\u2019t use Untitled Window names.")},
        {"Saved Window 3", QStringLiteral("A saved window already uses this name.")},
        {"Untitled Window 0", std::nullopt},
        {"saved window 3", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(h.coordinator->saveNameProblem(QString::fromUtf8(c.name), id), c.problem)
            << c.name;
    EXPECT_EQ(AppCoordinator::saveAlertMessage(QStringLiteral("Radio")),
        QStringLiteral("Do you want to save the window \u201CRadio\u201D?"));
}

// After a failed save the user must be able to try again: the sheet stays, the close is still
// pending, the edits are still marked, and the model carries the error text.
TEST(SaveSheet, AFailedSaveKeepsTheSheetAndThePendingAction)
{
    CoordinatorHarness h;
    const auto id = h.editedWindow();
    h.answers = {WindowDiscardDecision::save};
    h.open().performClose(id);
    h.store.saveError = StoreError{StoreError::Kind::writing, QStringLiteral("disk full")};
    EXPECT_FALSE(h.coordinator->saveWindow(id, QStringLiteral("Kept")));
    EXPECT_EQ(h.coordinator->saveWindowLayoutSessionID(), id);
    EXPECT_EQ(h.coordinator->pendingSaveAction(), PendingSaveAction::closeWindow);
    EXPECT_EQ(h.model(id)->saveError(), WindowViewModel::saveErrorText);
    EXPECT_TRUE(h.model(id)->hasUserEdits());
}

// Two edited windows that need an answer and one blank window without edits that needs none, so
// each quit test can check both groups.
class Quit : public ::testing::Test {
protected:
    CoordinatorHarness h;
    QUuid first;
    QUuid second;
    QUuid untouched;

    void SetUp() override
    {
        first = h.editedWindow();
        second = h.editedWindow();
        untouched = h.coordinator->newWindow();
        h.coordinator->chooseBlankSource(untouched);
    }
    // Quitting asks the edited windows in the order of their ids, not of their creation. Tests
    // that treat the two windows differently take the order from here.
    QList<QUuid> askedOrder() const
    {
        QList<QUuid> edited{first, second};
        std::sort(edited.begin(), edited.end());
        return edited;
    }
};

// With both edits discarded nothing is left to wait for, so the reply is immediate. The untouched
// window is not asked about and is marked as open at quit instead of being deleted.
TEST_F(Quit, DontSaveClosesEachWindowAndThenQuits)
{
    h.answers = {WindowDiscardDecision::discard, WindowDiscardDecision::discard};
    EXPECT_EQ(h.coordinator->terminateReply(), TerminateReply::now);
    EXPECT_EQ(h.alertNames.size(), 2);
    EXPECT_FALSE(h.store.contains(first));
    EXPECT_FALSE(h.store.contains(second));
    EXPECT_TRUE(h.store.load(untouched)->wasOpenAtQuit);
    EXPECT_TRUE(h.open().isTerminating());
}

// Answers take effect one by one: the window discarded before the cancel stays closed, and the
// quit stops at the second.
TEST_F(Quit, CancelInTheMiddleKeepsEveryRemainingWindow)
{
    h.answers = {WindowDiscardDecision::discard, WindowDiscardDecision::cancel};
    EXPECT_EQ(h.coordinator->terminateReply(), TerminateReply::cancel);
    const auto order = askedOrder();
    EXPECT_FALSE(h.open().isRegistered(order[0]));
    EXPECT_TRUE(h.open().isRegistered(order[1]));
    EXPECT_FALSE(h.open().isTerminating());
    // The cancel was already given as the return value, so no separate answer may follow.
    EXPECT_TRUE(h.terminateAnswers.isEmpty());
}

// The reply "later" leaves the quit open while the sheets are worked through one window at a time.
// The held quit is answered only after the last save.
TEST_F(Quit, SaveHoldsTheQuitUntilEverySheetIsSaved)
{
    h.answers = {WindowDiscardDecision::save, WindowDiscardDecision::save};
    EXPECT_EQ(h.coordinator->terminateReply(), TerminateReply::later);
    const auto order = askedOrder();
    EXPECT_EQ(h.coordinator->saveWindowLayoutSessionID(), order[0]);

    // A failing save leaves the quit waiting.
    h.store.saveError = StoreError{StoreError::Kind::writing, QStringLiteral("disk full")};
    EXPECT_FALSE(h.coordinator->saveWindow(order[0], QStringLiteral("One")));
    EXPECT_EQ(h.coordinator->pendingSaveAction(), PendingSaveAction::terminate);
    EXPECT_TRUE(h.terminateAnswers.isEmpty());
    h.store.saveError.reset();

    ASSERT_TRUE(h.coordinator->saveWindow(order[0], QStringLiteral("One")));
    // A successful save moves the sheet on to the next edited window while the quit stays pending.
    EXPECT_EQ(h.coordinator->saveWindowLayoutSessionID(), order[1]);
    // The first sheet closing after its save cancels nothing.
    h.coordinator->cancelSaveWindow(order[0]);
    EXPECT_EQ(h.coordinator->pendingSaveAction(), PendingSaveAction::terminate);

    // Another window's close-and-save cannot take over the pending quit.
    h.answers = {WindowDiscardDecision::save};
    // Saying save here refuses the close but leaves the pending action as terminate. If it became
    // closeWindow, saving the last sheet would close a window and the quit would never be
    // answered.
    EXPECT_FALSE(h.coordinator->shouldCloseWindow(order[1]));
    EXPECT_EQ(h.coordinator->pendingSaveAction(), PendingSaveAction::terminate);

    ASSERT_TRUE(h.coordinator->saveWindow(order[1], QStringLiteral("Two")));
    EXPECT_EQ(h.terminateAnswers, QList<bool>{true});
    EXPECT_TRUE(h.open().isTerminating());
    // No sheet is left to cancel, so the list must still hold the single yes.
    h.coordinator->cancelSaveWindow();
    EXPECT_EQ(h.terminateAnswers, QList<bool>{true});
}

// A reply of "later" is owed exactly one answer. The second cancel finds nothing pending and must
// not add another no.
TEST_F(Quit, CancellingTheSheetAnswersNoOnce)
{
    h.answers = {WindowDiscardDecision::save};
    EXPECT_EQ(h.coordinator->terminateReply(), TerminateReply::later);
    h.coordinator->cancelSaveWindow();
    h.coordinator->cancelSaveWindow();
    EXPECT_EQ(h.terminateAnswers, QList<bool>{false});
    EXPECT_FALSE(h.open().isTerminating());
}

// Four windows end in four ways: closed before the quit, discarded during it, saved during it, and
// left untouched. Only the last two were open at the quit and may come back.
TEST_F(Quit, TheNextLaunchRestoresExactlyTheWindowsOpenAtQuit)
{
    const auto closed = h.coordinator->newWindow();
    h.coordinator->chooseBlankSource(closed);
    // This window has no edits, so closing it uses up no answer; the answers for the quit are set
    // afterwards.
    h.open().performClose(closed);
    h.answers = {WindowDiscardDecision::discard, WindowDiscardDecision::save};
    EXPECT_EQ(h.coordinator->terminateReply(), TerminateReply::later);
    const auto order = askedOrder();
    ASSERT_TRUE(h.coordinator->saveWindow(order[1], QStringLiteral("Kept")));
    ASSERT_EQ(h.terminateAnswers, QList<bool>{true});

    QList<QUuid> expected{order[1], untouched};
    // Restored windows are expected in the order of their ids as text, so the expectation is
    // sorted the same way.
    std::sort(expected.begin(), expected.end(),
        [](const QUuid &a, const QUuid &b) { return a.toString() < b.toString(); });
    // Work still queued is delivered before make() sets up the next launch, which has to find its
    // windows in the store.
    h.deliverQueued();
    h.make();
    EXPECT_EQ(h.open().claimLaunchWindows(), expected);
}

// The answers list stays empty because no alert may appear. The quit must still be prepared, which
// isTerminating() shows.
TEST(QuitWithNothingToAsk, PreparesAndQuitsAtOnce)
{
    CoordinatorHarness h;
    const auto id = h.coordinator->newWindow();
    h.coordinator->chooseBlankSource(id);
    EXPECT_EQ(h.coordinator->terminateReply(), TerminateReply::now);
    EXPECT_TRUE(h.alertNames.isEmpty());
    EXPECT_TRUE(h.open().isTerminating());
}

// Setters signal only on a real change, judged by value: the three pending sources are separate
// objects, yet /a, /a, /b give two signals.
TEST(Published, EqualAssignmentsAreSilent)
{
    CoordinatorHarness h;
    QSignalSpy picker(h.coordinator.get(), &AppCoordinator::windowPickerSessionIDChanged);
    QSignalSpy pending(h.coordinator.get(), &AppCoordinator::pendingWindowSourceChanged);
    const auto id = QUuid::createUuid();
    h.coordinator->setWindowPickerSessionID(id);
    h.coordinator->setWindowPickerSessionID(id);
    h.coordinator->setPendingWindowSource(PendingWindowSource::logArchive(QStringLiteral("/a")));
    h.coordinator->setPendingWindowSource(PendingWindowSource::logArchive(QStringLiteral("/a")));
    h.coordinator->setPendingWindowSource(PendingWindowSource::logArchive(QStringLiteral("/b")));
    EXPECT_EQ(picker.count(), 1);
    EXPECT_EQ(pending.count(), 2);
}

// Follows which window counts as frontmost when the key window goes away, when a save sheet is up,
// and after a close.
TEST(Frontmost, SheetsAndClosedWindows)
{
    CoordinatorHarness h;
    const auto a = h.editedWindow();
    const auto b = h.editedWindow();
    h.coordinator->noteKeyWindow(a);
    // Losing the key window, as when another application comes forward, does not forget the last
    // one.
    h.coordinator->noteKeyWindow(std::nullopt);
    EXPECT_EQ(h.coordinator->frontmostSessionID(), a);
    h.coordinator->setSaveWindowLayoutSessionID(b);
    h.coordinator->noteKeyWindow(a);
    // The window with the save sheet wins, even though a was noted last and is passed in both
    // arguments.
    EXPECT_EQ(h.coordinator->frontmostWindowID(a, a), b);
    h.coordinator->setSaveWindowLayoutSessionID(std::nullopt);
    // Noted as key right before it is closed, so the checks below show that a closed window is not
    // reported and that only a window passed in can take its place.
    h.coordinator->noteKeyWindow(b);
    h.answers = {WindowDiscardDecision::discard};
    h.open().performClose(b);
    EXPECT_EQ(h.coordinator->frontmostWindowID(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(h.coordinator->frontmostWindowID(std::nullopt, a), a);
}

// The steps run in order on one window, each starting from the name the previous one left. The
// refused last step comes after Radio 2, so it tests a saved window going back to an untitled
// name.
TEST(Rename, SavedWindowListsAreToldWhenASavedWindowIsInvolved)
{
    CoordinatorHarness h;
    const auto id = h.editedWindow();
    const struct {
        const char *name;
        bool taken;
        bool raises;
    } steps[] = {
        {"Untitled Window 7", true, false}, // untitled to untitled
        {"Untitled Window 7", false, false}, // unchanged
        {"Radio", true, true}, // becomes a saved window
        {"Radio 2", true, true}, // a saved window renamed
        {"Untitled Window 8", false, false}, // a saved window keeps a real name
    };
    for (const auto &step : steps) {
        // Read anew for each step, so a rise can come only from that rename.
        const auto revision = h.coordinator->savedLayoutsListRevision();
        EXPECT_EQ(h.coordinator->renameWindow(id, QString::fromUtf8(step.name)), step.taken)
            << step.name;
        EXPECT_EQ(h.coordinator->savedLayoutsListRevision() > revision, step.raises) << step.name;
        if (step.taken) {
            // No scheduler advance comes before this, so the new name must be in the store as soon
            // as renameWindow() returns.
            EXPECT_EQ(h.store.load(id)->name, QString::fromUtf8(step.name));
        }
    }
    EXPECT_FALSE(h.coordinator->renameWindow(QUuid::createUuid(), QStringLiteral("Other")));
}

// With no window to switch, the request falls back to the new-window path: the picker is up for a
// window that still awaits its setup.
TEST(OpenLogSource, WithoutAFrontmostWindowOpensANewOne)
{
    CoordinatorHarness h;
    h.coordinator->openLogSource(std::nullopt);
    const auto ids = h.open().windowIDs();
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(h.coordinator->windowPickerSessionID(), ids.first());
    EXPECT_FALSE(h.coordinator->windowPickerIsSwitchFlow());
    EXPECT_TRUE(h.open().isAwaitingSetup(ids.first()));
}

TEST(ReplacePrompt, ProposesAFreeSavedWindowName)
{
    CoordinatorHarness h;
    h.store.put(storedDocument(QStringLiteral("Saved Window 1"), false, true));
    const auto id = h.editedWindow();
    // An untitled window proposes the saved-window name of its number.
    EXPECT_EQ(h.coordinator->replacePromptProposedName(id), h.coordinator->defaultSaveName(id));
    // A saved window's own name is taken (the copy is another saved window): the first free
    // "Saved Window N" is proposed instead.
    ASSERT_TRUE(h.model(id)->rename(QStringLiteral("Field")));
    // Lets the delayed save run, so the store also knows the new name when the proposal is worked
    // out. Saved Window 1 is taken by the stored document, which leaves 2 as the first free
    // number.
    h.scheduler.advance(WindowViewModel::saveDelay);
    EXPECT_EQ(h.coordinator->replacePromptProposedName(id), QStringLiteral("Saved Window 2"));
}

} // namespace
