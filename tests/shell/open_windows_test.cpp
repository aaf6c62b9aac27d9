/*
 * Runs the window coordinator against the in-memory store of CoordinatorHarness and checks which
 * windows open, which stored documents survive and what the window controllers were told. Tests
 * put documents in the store, call the coordinator or the registry behind h.open(), then compare
 * the registered windows, the store and the controller logs. The two flags passed to
 * storedDocument say whether the window was open at quit and whether it is a saved layout;
 * together they decide if a document is restored, purged or just kept.
 */
#include "support/CoordinatorHarness.h"

#include <gtest/gtest.h>

namespace {

// Counts of documents to store before launch: openAtQuit ones should come back as windows, stale
// ones were neither open nor saved and should be purged.
struct LaunchCase {
    const char *label;
    int openAtQuit;
    int stale;
};

// Lets googletest print the label in place of the raw bytes of the struct when a case fails.
void PrintTo(const LaunchCase &value, std::ostream *out)
{
    *out << value.label;
}

class LaunchRestore : public ::testing::TestWithParam<LaunchCase> { };

TEST_P(LaunchRestore, OpensTheWindowsOpenAtQuitInListingOrderAndPurgesStaleOnes)
{
    const auto param = GetParam();
    CoordinatorHarness h;
    QList<QUuid> openIDs;
    for (int i = 0; i < param.openAtQuit; ++i) {
        auto document
            = storedDocument(QStringLiteral("Untitled Window %1").arg(i + 1), true, false);
        h.store.put(document);
        openIDs.append(document.id);
    }
    QList<QUuid> staleIDs;
    for (int i = 0; i < param.stale; ++i) {
        auto document = storedDocument(QStringLiteral("Old %1").arg(i), false, false);
        h.store.put(document);
        staleIDs.append(document.id);
    }
    // A saved layout that was closed at quit must survive the purge, yet must not open by itself.
    const auto saved = storedDocument(QStringLiteral("Kept"), false, true);
    h.store.put(saved);
    // The identifiers are random, so creation order says nothing about listing order. Sorting by
    // their text gives the order in which the windows are expected.
    std::sort(openIDs.begin(), openIDs.end(),
        [](const QUuid &a, const QUuid &b) { return a.toString() < b.toString(); });

    h.coordinator->openLaunchWindows();

    for (const auto &id : staleIDs)
        EXPECT_FALSE(h.store.contains(id));
    EXPECT_TRUE(h.store.contains(saved.id));
    EXPECT_FALSE(h.open().isRegistered(saved.id));
    const auto shown = h.open().windowIDs();
    // With nothing to restore, launch opens one blank window that waits for setup and is the
    // window picker's session. The onlyStale case lands here too, since its two documents are
    // purged and not shown.
    if (param.openAtQuit == 0) {
        ASSERT_EQ(shown.size(), 1);
        const auto *model = h.model(shown.first());
        EXPECT_EQ(model->document().name, QStringLiteral("Untitled Window 1"));
        EXPECT_TRUE(model->document().lanes.isEmpty());
        EXPECT_TRUE(h.open().isAwaitingSetup(shown.first()));
        EXPECT_EQ(h.coordinator->windowPickerSessionID(), shown.first());
    } else {
        QList<QUuid> sorted = shown;
        EXPECT_EQ(sorted, openIDs);
        EXPECT_TRUE(h.open().awaitingSetup().isEmpty());
    }
    // One show per window proves that restoring did not raise the same window twice.
    for (const auto &id : shown)
        EXPECT_EQ(h.controllerLogs[id].shows, 1) << qPrintable(id.toString());
    EXPECT_TRUE(h.open().pendingRestoreIDs().isEmpty());

    // A second launch call must change nothing: it neither adds another blank window nor stores or
    // purges a document.
    const auto before = h.store.storedWindowIDs();
    h.coordinator->openLaunchWindows();
    EXPECT_EQ(h.store.storedWindowIDs(), before);
    EXPECT_EQ(h.open().windowIDs(), shown);
}

INSTANTIATE_TEST_SUITE_P(Documents, LaunchRestore,
    ::testing::Values(LaunchCase{"none", 0, 0}, LaunchCase{"one", 1, 0},
        LaunchCase{"several", 3, 1}, LaunchCase{"onlyStale", 0, 2}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(LaunchRestoreOrder, ClaimsInTheStoresListingOrder)
{
    CoordinatorHarness h;
    QList<QUuid> expected;
    for (int i = 0; i < 4; ++i) {
        auto document
            = storedDocument(QStringLiteral("Untitled Window %1").arg(i + 1), true, false);
        h.store.put(document);
    }
    // The expected order is read back from the store, so this test holds whatever order the store
    // lists in.
    for (const auto &stored : h.store.loadStored())
        expected.append(stored.document.id);
    EXPECT_EQ(h.open().claimLaunchWindows(), expected);
    // A claim uses up the launch list, so asking again yields no windows to open twice.
    EXPECT_TRUE(h.open().claimLaunchWindows().isEmpty());
}

struct ScenarioCase {
    const char *label;
    ProfileScenario scenario;
    const char *name;
    bool globalStream;
};

void PrintTo(const ScenarioCase &value, std::ostream *out)
{
    *out << value.label;
}

class ProfileLaunch : public ::testing::TestWithParam<ScenarioCase> { };

// Launching under a profile scenario skips both restoring and purging. One document of each kind
// is stored to show it: a normal launch would open the first and delete the second.
TEST_P(ProfileLaunch, OpensOneFixedWindowAndLeavesTheStoreAlone)
{
    CoordinatorHarness h;
    const auto open = storedDocument(QStringLiteral("Untitled Window 1"), true, false);
    const auto stale = storedDocument(QStringLiteral("Untitled Window 2"), false, false);
    h.store.put(open);
    h.store.put(stale);
    // The scenario must be set before openLaunchWindows, which decides there what to open.
    h.scenario = GetParam().scenario;

    h.coordinator->openLaunchWindows();

    const auto ids = h.open().windowIDs();
    ASSERT_EQ(ids.size(), 1);
    const auto &document = h.model(ids.first())->document();
    EXPECT_EQ(document.name, QString::fromUtf8(GetParam().name));
    EXPECT_EQ(document.baseUsesGlobalLogStream, GetParam().globalStream);
    EXPECT_TRUE(h.store.contains(open.id));
    EXPECT_TRUE(h.store.contains(stale.id));
    // The window comes ready configured, so unlike the blank window of a normal launch it does not
    // wait for setup.
    EXPECT_FALSE(h.open().isAwaitingSetup(ids.first()));
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ProfileLaunch,
    ::testing::Values(ScenarioCase{.label = "syntheticLoad",
                          .scenario = ProfileScenario::syntheticLoad,
                          .name = "Profile: Synthetic Load",
                          .globalStream = true},
        ScenarioCase{.label = "firehoseUI",
            .scenario = ProfileScenario::firehoseUI,
            .name = "Profile: Firehose UI",
            .globalStream = true},
        ScenarioCase{.label = "blankNoStream",
            .scenario = ProfileScenario::blankNoStream,
            .name = "Profile: Blank (no stream)",
            .globalStream = false}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(ProfileLaunchFilter, SyntheticLoadReadsTheWholeLogWithTheEmptyBaseFilter)
{
    CoordinatorHarness h;
    h.scenario = ProfileScenario::syntheticLoad;
    // Claiming is enough to register the window and build its model; the coordinator does not have
    // to show it first.
    const auto ids = h.open().claimLaunchWindows();
    ASSERT_EQ(ids.size(), 1);
    const auto &document = h.model(ids.first())->document();
    EXPECT_EQ(document.baseFieldConfig, FieldConfig::empty());
    // The empty filter compiles to a predicate that matches nothing, so it is
    // baseUsesGlobalLogStream, checked in ProfileLaunch, and not this predicate that gives the
    // window its log entries.
    EXPECT_EQ(document.basePredicate, QStringLiteral("FALSEPREDICATE"));
}

TEST(Registration, NeverStartsAStream)
{
    CoordinatorHarness h;
    auto document = storedDocument(QStringLiteral("Untitled Window 1"), true, false);
    document.baseFieldConfig.subsystem = QStringLiteral("com.example");
    // The predicate is derived from the field config, so it has to be synced after the subsystem
    // is changed and before the document is stored.
    document.syncBasePredicate();
    h.store.put(document);
    // Asking for the view model is what registers a stored window. It creates one streamer, but
    // starting it is left to a later step.
    ASSERT_NE(h.open().viewModelForWindow(document.id), nullptr);
    ASSERT_EQ(h.streamers.size(), 1u);
    EXPECT_EQ(h.streamers.front()->startCount(), 0);
    EXPECT_FALSE(h.model(document.id)->isStreaming());
    // An identifier the store does not know gives null and must leave no half-registered window
    // behind, hence the count of 1 below.
    EXPECT_EQ(h.open().viewModelForWindow(QUuid::createUuid()), nullptr);
    EXPECT_EQ(h.open().windowIDs().size(), 1);
}

TEST(Registration, ARestoredArchiveWindowKeepsItsLanesLoadable)
{
    // Registering is not the user's "clear logs": no lane may start out as cleared, or the
    // restored archive window would never load a page.
    CoordinatorHarness h;
    auto document = storedDocument(QStringLiteral("Untitled Window 1"), true, false);
    document.logSource = SessionLogSource::logArchive;
    document.logArchivePath = QStringLiteral("/tmp/example.logarchive");
    h.store.put(document);
    auto *model = h.open().viewModelForWindow(document.id);
    ASSERT_NE(model, nullptr);
    // Without at least one lane the check for cleared lanes would pass for no reason.
    ASSERT_FALSE(model->document().lanes.isEmpty());
    EXPECT_TRUE(model->laneArchiveCleared().isEmpty());
}

TEST(Registration, ADocumentFiledUnderAnotherIDNeverReplacesAnOpenWindow)
{
    CoordinatorHarness h;
    const auto id = h.editedWindow();
    auto *original = h.model(id);
    auto copy = original->document();
    copy.name = QStringLiteral("Copied by hand");
    const auto fileID = QUuid::createUuid();
    // Files the copy under a new key while the identifier inside it still belongs to the open
    // window, as happens when a stored file is copied by hand.
    h.store.put(copy, fileID);

    // The key and the inner identifier disagree and the inner one is taken, so the request is
    // refused and the open window keeps its model and its name.
    EXPECT_EQ(h.open().viewModelForWindow(fileID), nullptr);
    EXPECT_EQ(h.model(id), original);
    EXPECT_NE(h.model(id)->document().name, QStringLiteral("Copied by hand"));
    EXPECT_FALSE(h.open().isRegistered(fileID));

    // With no open window of that ID the copy is taken under the ID inside it.
    InMemoryWindowStateStore &store = h.store;
    auto other = storedDocument(QStringLiteral("Elsewhere"), true, false);
    const auto otherFile = QUuid::createUuid();
    store.put(other, otherFile);
    // The lookup by file key still returns null, although it has registered the document as a side
    // effect; the window can be reached only by its inner identifier.
    EXPECT_EQ(h.open().viewModelForWindow(otherFile), nullptr);
    EXPECT_TRUE(h.open().isRegistered(other.id));
}

TEST(Windows, DuplicateCopiesTheLayoutUnderANewIdentity)
{
    CoordinatorHarness h;
    auto saved = storedDocument(QStringLiteral("Radio"), true, true);
    // A frame is set here so that its absence from the duplicate means it was dropped, leaving the
    // copy free to be placed elsewhere.
    saved.windowFrame = WindowFrameCodable{10, 20, 800, 600};
    h.store.put(saved);
    h.coordinator->openSavedWindow(saved.id);
    h.coordinator->duplicateWindow(saved.id);

    const auto ids = h.open().windowIDs();
    ASSERT_EQ(ids.size(), 2);
    // Takes whichever of the two identifiers is not the original, so the test does not depend on
    // the order of windowIDs.
    const auto copyID = ids.first() == saved.id ? ids.last() : ids.first();
    const auto &copy = h.model(copyID)->document();
    EXPECT_EQ(copy.name, QStringLiteral("Radio (Duplicate 1)"));
    // The duplicate starts paused and is not a saved layout, even though its source is one.
    EXPECT_TRUE(copy.isPaused);
    EXPECT_FALSE(copy.isSavedLayout);
    EXPECT_FALSE(copy.windowFrame.has_value());
    ASSERT_EQ(copy.lanes.size(), saved.lanes.size());
    // Lanes keep their position and gain " copy" in the title, but get new identifiers, so state
    // kept by lane identifier is not shared between the two windows.
    for (qsizetype i = 0; i < copy.lanes.size(); ++i) {
        EXPECT_EQ(copy.lanes[i].title, saved.lanes[i].title + QStringLiteral(" copy"));
        EXPECT_NE(copy.lanes[i].id, saved.lanes[i].id);
        EXPECT_EQ(copy.lanes[i].order, i);
    }
    EXPECT_EQ(h.controllerLogs[copyID].shows, 1);

    // A window with an untitled name is treated differently: its duplicate gets another "Untitled
    // Window" name and not a "(Duplicate 1)" suffix.
    const auto untitled = h.editedWindow();
    const auto before = h.open().windowIDs();
    h.coordinator->duplicateWindow(untitled);
    const auto after = h.open().windowIDs();
    ASSERT_EQ(after.size(), before.size() + 1);
    for (const auto &id : after) {
        if (before.contains(id))
            continue;
        const auto &name = h.model(id)->document().name;
        EXPECT_TRUE(name.startsWith(QStringLiteral("Untitled Window "))) << qPrintable(name);
        EXPECT_NE(name, h.model(untitled)->document().name);
    }
}

TEST(Windows, ASavedWindowReopenedAfterClosingGetsANewControllerAndResumes)
{
    CoordinatorHarness h;
    // With playAll a reopened window starts streaming at once, which is what isStreaming checks
    // after the second opening.
    h.settings.setWindowReopenPlayState(WindowReopenPlayState::playAll);
    auto saved = storedDocument(QStringLiteral("Radio"), true, true);
    saved.baseFieldConfig.subsystem = QStringLiteral("com.example.radio");
    saved.syncBasePredicate();
    // Sets the oldest baseline for the comparison below, so an opening that records the current
    // time must be greater.
    saved.lastOpenedAt = IsoDate::TimePoint{};
    h.store.put(saved);

    h.coordinator->openSavedWindow(saved.id);
    ASSERT_EQ(h.controllerLogs[saved.id].created, 1);
    // Closing drops both the registration and the controller, which is why the next opening has to
    // create a second controller.
    h.open().performClose(saved.id);
    EXPECT_FALSE(h.open().isRegistered(saved.id));
    EXPECT_FALSE(h.open().hasController(saved.id));
    // Runs the work that closing left in the queue before looking at the store, so a late deletion
    // of the document would be noticed.
    h.deliverQueued();
    EXPECT_TRUE(h.store.contains(saved.id));

    const auto revision = h.coordinator->savedLayoutsListRevision();
    h.coordinator->openSavedWindow(saved.id);
    EXPECT_EQ(h.controllerLogs[saved.id].created, 2);
    ASSERT_TRUE(h.open().isRegistered(saved.id));
    EXPECT_TRUE(h.model(saved.id)->isStreaming());
    EXPECT_GT(h.store.load(saved.id)->lastOpenedAt, IsoDate::TimePoint{});
    EXPECT_GT(h.coordinator->savedLayoutsListRevision(), revision);

    // Opening it while open only brings it to the front.
    h.coordinator->openSavedWindow(saved.id);
    // The three shows are the first opening, the reopening and this raise; only the first two
    // created a controller.
    EXPECT_EQ(h.controllerLogs[saved.id].created, 2);
    EXPECT_EQ(h.controllerLogs[saved.id].shows, 3);
}

TEST(Windows, OpenAndDeleteSavedWindowIgnoreOtherDocuments)
{
    CoordinatorHarness h;
    // A document that is not a saved layout must be left alone by both calls, or a stale
    // identifier could open or delete an ordinary window.
    const auto unsaved = storedDocument(QStringLiteral("Untitled Window 4"), false, false);
    h.store.put(unsaved);
    h.coordinator->openSavedWindow(unsaved.id);
    h.coordinator->deleteSavedWindow(unsaved.id);
    EXPECT_TRUE(h.open().windowIDs().isEmpty());
    EXPECT_TRUE(h.store.contains(unsaved.id));

    const auto saved = storedDocument(QStringLiteral("Radio"), true, true);
    h.store.put(saved);
    h.coordinator->openSavedWindow(saved.id);
    h.coordinator->deleteSavedWindow(saved.id);
    EXPECT_FALSE(h.open().isRegistered(saved.id));
    EXPECT_FALSE(h.store.contains(saved.id));
    // Deleting an open layout also closes its window, and does so without asking, since the user
    // has already chosen to delete it.
    EXPECT_EQ(h.controllerLogs[saved.id].closedWithoutConfirmation, 1);
}

TEST(Windows, AfterTerminationClosingChangesNothing)
{
    CoordinatorHarness h;
    const auto id = h.editedWindow();
    // From here on closing is ignored. Windows are torn down while the application quits, and
    // treating that as the user closing them would clear wasOpenAtQuit, so the next launch would
    // not restore them.
    h.open().prepareForTermination();
    h.open().closeWindow(id);
    h.open().windowDidClose(id);
    EXPECT_TRUE(h.open().isRegistered(id));
    EXPECT_TRUE(h.store.load(id)->wasOpenAtQuit);
    EXPECT_FALSE(h.model(id)->isStreaming());
}

} // namespace
