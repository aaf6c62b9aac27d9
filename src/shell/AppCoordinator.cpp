/*
 * Carries out the window-level commands: opening windows, choosing or replacing a log source,
 * saving layouts, and deciding whether a window or the application may close. Open windows are
 * reached through registry and stored documents through documents. A blank, sample or archive
 * choice is applied at once while the window awaits setup; otherwise it is parked in pendingSource
 * behind a replace prompt, whose answer applies it. A close or quit that waits for a save sheet is
 * remembered in pendingSave, which saveWindow carries on and cancelSaveWindow drops.
 */
#include "shell/AppCoordinator.h"

#include "filter/LanePresets.h"
#include "filter/PredicateText.h"
#include "sources/UnifiedLogStreamer.h"
#include "storage/AppSettings.h"
#include "storage/WindowNames.h"

#include <QPointer>

#include <algorithm>

namespace {

// A number above zero must follow the prefix. Saved windows may not take such names, and
// defaultSaveName turns them into a different proposal.
bool isUntitledForm(QStringView name)
{
    const auto n = numericNameSuffix(name, WindowNames::untitledPrefix);
    return n && *n > 0;
}

// Stores the value and signals only if it differs, so setting the same value twice is silent. The
// signal follows the store, so a slot that reads the property gets the new value.
template <typename T, typename Signal>
void assignField(AppCoordinator *self, T &slot, T value, Signal changed)
{
    if (slot == value)
        return;
    slot = std::move(value);
    emit(self->*changed)();
}

// The document no longer names an archive or a simulator device.
void clearSourceDetails(WindowState &document)
{
    document.logArchivePath.reset();
    document.simulatorDeviceID.reset();
    document.simulatorDeviceName.reset();
    document.simulatorRuntime.reset();
}

} // namespace

// The same store goes to documents and to the registry, so both work on one set of stored
// documents.
AppCoordinator::AppCoordinator(WindowStateStoreProtocol &store, SimulatorListing &simulatorLister,
    OpenWindows::StreamerFactory logStreamerFactory, WindowViewModel::Services sessionServices,
    LogWindowControllerFactory controllerFactory, AppSettings &settings, Handlers handlers,
    OpenWindows::Clock clock, QObject *parent)
    : QObject(parent)
    , documents(store)
    , lister(simulatorLister)
    , settings(settings)
    , handlers(std::move(handlers))
    , clock(clock)
    , registry(std::make_unique<OpenWindows>(store, std::move(logStreamerFactory),
          std::move(sessionServices), std::move(controllerFactory), clock))
{
    // Handed over in the body, when all members of the coordinator are constructed, and not
    // through the registry's constructor.
    registry->setCoordinator(this);
}

AppCoordinator::~AppCoordinator() = default;

// The factory keeps a reference to the scheduler, which therefore has to outlive it. Each call
// makes a new streamer.
OpenWindows::StreamerFactory AppCoordinator::defaultLogStreamerFactory(Scheduler &scheduler)
{
    return [&scheduler] { return std::make_shared<UnifiedLogStreamer>(scheduler); };
}

// --- published state ---

void AppCoordinator::setShowManageSavedLayouts(bool value)
{
    assignField(this, manageSavedLayouts, value, &AppCoordinator::showManageSavedLayoutsChanged);
}

void AppCoordinator::setSaveWindowLayoutSessionID(std::optional<QUuid> value)
{
    assignField(
        this, saveSheetWindow, std::move(value), &AppCoordinator::saveWindowLayoutSessionIDChanged);
}

// The number carries no meaning beyond having changed; it tells listeners to read the saved list
// again.
void AppCoordinator::raiseSavedLayoutsListRevision()
{
    ++savedLayoutsRevision;
    emit savedLayoutsListRevisionChanged();
}

// Handlers are not compared, so the signal goes out on each call, even when the same one is set
// again.
void AppCoordinator::setWindowDiscardPromptHandler(DiscardPromptHandler handler)
{
    discardPrompt = std::move(handler);
    emit windowDiscardPromptHandlerChanged();
}

void AppCoordinator::setPendingSaveAction(std::optional<PendingSaveAction> value)
{
    assignField(this, pendingSave, value, &AppCoordinator::pendingSaveActionChanged);
}

void AppCoordinator::setWindowPickerSessionID(std::optional<QUuid> value)
{
    assignField(
        this, pickerWindow, std::move(value), &AppCoordinator::windowPickerSessionIDChanged);
}

void AppCoordinator::setWindowPickerIsSwitchFlow(bool value)
{
    assignField(this, pickerIsSwitch, value, &AppCoordinator::windowPickerIsSwitchFlowChanged);
}

void AppCoordinator::setPendingWindowSource(std::optional<PendingWindowSource> value)
{
    assignField(this, pendingSource, std::move(value), &AppCoordinator::pendingWindowSourceChanged);
}

void AppCoordinator::setSourceReplacePromptSessionID(std::optional<QUuid> value)
{
    // An error belongs to the prompt of one window. It is cleared before the ID changes, so a
    // prompt for another window doesn't open with the old text, while setting the same ID keeps
    // it.
    if (value != replacePromptWindow)
        setSourceReplacePromptError(std::nullopt);
    assignField(this, replacePromptWindow, std::move(value),
        &AppCoordinator::sourceReplacePromptSessionIDChanged);
}

void AppCoordinator::setSourceReplacePromptError(std::optional<QString> value)
{
    assignField(this, replacePromptError, std::move(value),
        &AppCoordinator::sourceReplacePromptErrorChanged);
}

void AppCoordinator::setSimulatorPickerSessionID(std::optional<QUuid> value)
{
    assignField(this, simulatorPickerWindow, std::move(value),
        &AppCoordinator::simulatorPickerSessionIDChanged);
}

void AppCoordinator::setBootedSimulators(QList<SimulatorDevice> value)
{
    assignField(this, booted, std::move(value), &AppCoordinator::bootedSimulatorsChanged);
}

void AppCoordinator::setFrontmostSessionID(std::optional<QUuid> value)
{
    assignField(this, frontmost, std::move(value), &AppCoordinator::frontmostSessionIDChanged);
}

void AppCoordinator::raiseLogCellTypographyRevision()
{
    ++typographyRevision;
    emit logCellTypographyRevisionChanged();
}

// --- window commands ---

void AppCoordinator::openLaunchWindows()
{
    assertOwnThread();
    for (const auto &id : registry->claimLaunchWindows()) {
        // Called for its effect: the view model should be in place before the window is shown.
        registry->viewModelForWindow(id);
        registry->showWindow(id);
    }
}

// The picker is pointed at the new window before that window is shown, so it comes up asking for a
// source.
QUuid AppCoordinator::newWindow()
{
    assertOwnThread();
    const auto id = registry->createWindow();
    setWindowPickerSessionID(id);
    setWindowPickerIsSwitchFlow(false);
    registry->showWindow(id);
    return id;
}

// With a registered window in front, the picker switches that window's source. With none, or an ID
// that is no longer registered, a new window is opened.
void AppCoordinator::openLogSource(const std::optional<QUuid> &frontmostID)
{
    assertOwnThread();
    if (frontmostID && registry->isRegistered(*frontmostID)) {
        setWindowPickerSessionID(*frontmostID);
        setWindowPickerIsSwitchFlow(true);
        return;
    }
    newWindow();
}

void AppCoordinator::closePicker()
{
    setWindowPickerSessionID(std::nullopt);
    setWindowPickerIsSwitchFlow(false);
}

// Dismissing the picker on a window that never got a source closes that window as well, while a
// switch on a configured window just ends.
void AppCoordinator::dismissWindowPicker()
{
    assertOwnThread();
    if (!pickerWindow)
        return;
    const auto id = *pickerWindow;
    // Asked before anything is closed. The picker then lets go of the ID before the window itself
    // goes away.
    const bool wasAwaiting = registry->isAwaitingSetup(id);
    closePicker();
    if (wasAwaiting)
        registry->closeWindow(id);
}

// A null ID means that no copy was made, and nothing is shown.
void AppCoordinator::duplicateWindow(const QUuid &windowID)
{
    assertOwnThread();
    const auto copy = registry->duplicateWindow(windowID);
    if (!copy.isNull())
        registry->showWindow(copy);
}

// Reads the stored document, so this also works for a saved window that is not open.
bool AppCoordinator::isStoredSavedWindow(const QUuid &windowID) const
{
    const auto document = registry->loadStoredDocument(windowID);
    return document && document->isSavedLayout;
}

void AppCoordinator::openSavedWindow(const QUuid &windowID)
{
    assertOwnThread();
    if (!isStoredSavedWindow(windowID))
        return;
    if (registry->viewModelForWindow(windowID))
        registry->showWindow(windowID);
}

void AppCoordinator::deleteSavedWindow(const QUuid &windowID)
{
    assertOwnThread();
    if (!isStoredSavedWindow(windowID))
        return;
    // An open window is closed first, so none is left working on a removed document.
    if (registry->isRegistered(windowID))
        registry->closeWindow(windowID);
    (void)documents.remove(windowID);
    raiseSavedLayoutsListRevision();
}

bool AppCoordinator::renameWindow(const QUuid &windowID, const QString &name)
{
    assertOwnThread();
    auto *model = registry->registeredViewModel(windowID);
    if (!model)
        return false;
    // Read before the rename and asked again after it, because the saved list is affected if the
    // window counts as saved on either side.
    const bool wasSaved = model->document().isSavedLayout;
    if (!model->rename(name))
        return false;
    // Written at once and not on the save timer, so the list finds the new name when the revision
    // goes up.
    model->saveNow();
    if (wasSaved || model->document().isSavedLayout)
        raiseSavedLayoutsListRevision();
    return true;
}

bool AppCoordinator::addLane(const QUuid &windowID)
{
    auto *model = registry->registeredViewModel(windowID);
    if (!model)
        return false;
    model->addLane();
    return true;
}

// True only says that the window is registered: the model ignores an unknown lane without
// reporting it.
bool AppCoordinator::duplicateLane(const QUuid &windowID, const QUuid &laneID)
{
    auto *model = registry->registeredViewModel(windowID);
    if (!model)
        return false;
    model->duplicateLane(laneID);
    return true;
}

// Turns an absent ID, or one the registry doesn't know, into nullopt, so callers can go on to
// their next candidate.
std::optional<QUuid> AppCoordinator::registeredWindowID(
    const std::optional<QUuid> &controllerWindowID) const
{
    if (controllerWindowID && registry->isRegistered(*controllerWindowID))
        return controllerWindowID;
    return std::nullopt;
}

bool AppCoordinator::isAppSheetPresented() const
{
    return manageSavedLayouts || saveSheetWindow.has_value();
}

// While a sheet is up, frontmost keeps the window from before it. A key window that isn't
// registered doesn't clear the value either.
void AppCoordinator::noteKeyWindow(const std::optional<QUuid> &windowID)
{
    if (isAppSheetPresented())
        return;
    if (const auto id = registeredWindowID(windowID))
        setFrontmostSessionID(*id);
}

// The remembered window may have closed since, so it is checked against the registry before it is
// given out.
std::optional<QUuid> AppCoordinator::lastFrontmostWindowID() const
{
    return registeredWindowID(frontmost);
}

// Without a sheet the key window wins, then the main window, then the last one noted. With a sheet
// up, key and main are ignored, and the save sheet's own window comes before the last one noted.
std::optional<QUuid> AppCoordinator::frontmostWindowID(
    const std::optional<QUuid> &keyWindowID, const std::optional<QUuid> &mainWindowID) const
{
    if (!isAppSheetPresented()) {
        if (const auto key = registeredWindowID(keyWindowID))
            return key;
        if (const auto main = registeredWindowID(mainWindowID))
            return main;
        return lastFrontmostWindowID();
    }
    if (const auto sheet = registeredWindowID(saveSheetWindow))
        return sheet;
    return lastFrontmostWindowID();
}

void AppCoordinator::windowViewDidAppear(const QUuid &windowID)
{
    assertOwnThread();
    // While Manage Saved Windows or a save sheet is up, the frontmost window is the one that
    // shows it; a window opened from the sheet must not take the sheet over.
    if (!isAppSheetPresented())
        setFrontmostSessionID(windowID);
    registry->markReopened(windowID);
    // A window without a source gets the picker instead of a stream; a configured one picks up
    // where its source and the reopen setting put it.
    if (registry->isAwaitingSetup(windowID)) {
        setWindowPickerSessionID(windowID);
        setWindowPickerIsSwitchFlow(false);
    } else {
        resumeStreamForSource(windowID);
    }
}

// --- source choice and replacement ---

QList<LaneModel> AppCoordinator::defaultLanes() const
{
    // An empty list is a regular result: the window then starts with no lanes.
    if (settings.createNewWindowsWithoutLanes())
        return {};
    return LanePresets::defaultLanes(AppSettings::currentDefaultLaneHistoryLimit());
}

// A configured window is not changed here; the choice waits for the replace prompt. The returned
// ID is the one passed in, although confirming a blank source later moves to a newly created
// window.
QUuid AppCoordinator::chooseBlankSource(const QUuid &windowID)
{
    assertOwnThread();
    if (registry->isAwaitingSetup(windowID)) {
        applyBlankSource(windowID);
    } else {
        // The choice is stored before the prompt is raised, so whoever reacts to the prompt finds
        // the source already there.
        setPendingWindowSource(PendingWindowSource::hostBlank());
        setSourceReplacePromptSessionID(windowID);
    }
    return windowID;
}

QUuid AppCoordinator::chooseSampleSource(const QUuid &windowID)
{
    assertOwnThread();
    if (registry->isAwaitingSetup(windowID)) {
        // A window awaiting setup is filled in place. For a configured one, applySampleSource
        // later builds a fresh window and swaps it in.
        applyPreset(windowID,
            LanePresets::networkingLanes(AppSettings::currentDefaultLaneHistoryLimit()),
            LanePresets::networkingExample(), samplePresetName);
    } else {
        setPendingWindowSource(PendingWindowSource::hostSample());
        setSourceReplacePromptSessionID(windowID);
    }
    return windowID;
}

std::optional<QString> AppCoordinator::chooseArchivePath() const
{
    // A missing handler counts as a cancelled chooser.
    return handlers.chooseLogArchive ? handlers.chooseLogArchive() : std::nullopt;
}

void AppCoordinator::chooseLogArchiveForWindow(const QUuid &windowID)
{
    assertOwnThread();
    const auto path = chooseArchivePath();
    if (!path)
        return;
    if (registry->isAwaitingSetup(windowID)) {
        applyLogArchive(*path, windowID, false);
    } else {
        setPendingWindowSource(PendingWindowSource::logArchive(*path));
        setSourceReplacePromptSessionID(windowID);
    }
}

// The picker opens at once with the devices known so far, and the refreshed list arrives later
// through the lister's callback.
void AppCoordinator::chooseSimulatorForWindow(const QUuid &windowID)
{
    assertOwnThread();
    setSimulatorPickerSessionID(windowID);
    refreshBootedSimulators();
}

// keepLayout is true when the source of a configured window is replaced: its lanes and base filter
// stay. Otherwise both start afresh and the window is marked as configured.
void AppCoordinator::applyLogArchive(const QString &path, const QUuid &windowID, bool keepLayout)
{
    assertOwnThread();
    auto document = loadWindowState(windowID);
    if (!document)
        return;
    if (!keepLayout) {
        document->lanes = defaultLanes();
        document->baseFieldConfig = FieldConfig::empty();
        document->baseUsesGlobalLogStream = false;
        registry->markConfigured(windowID);
    }
    document->logSource = SessionLogSource::logArchive;
    // This also resets the archive path, so the new path has to be set after it.
    clearSourceDetails(*document);
    document->logArchivePath = path;
    // The predicate is derived before it is tested. If the fields select nothing in particular, as
    // after the reset above, the global flag is turned on and the top bar reads No filter.
    document->syncBasePredicate();
    if (!isMeaningfulPredicate(document->basePredicate))
        document->baseUsesGlobalLogStream = true;
    auto *model = saveAndTake(windowID, *document);
    if (!model)
        return;
    model->loadArchiveForAllLanes();
    model->setHasUserEdits(true);
    closePicker();
}

void AppCoordinator::applySimulator(
    const SimulatorDevice &device, const QUuid &windowID, bool keepLayout)
{
    assertOwnThread();
    auto document = loadWindowState(windowID);
    if (!document)
        return;
    if (!keepLayout) {
        document->lanes = defaultLanes();
        document->baseFieldConfig = FieldConfig::empty();
        // A fresh simulator window starts unfiltered, unlike applyBlankSource, which leaves the
        // flag off so that the top bar asks for a base filter.
        document->baseUsesGlobalLogStream = true;
        document->syncBasePredicate();
        registry->markConfigured(windowID);
    }
    document->logSource = SessionLogSource::simulatorStub;
    // Only the archive path needs a reset, because the three device fields are overwritten right
    // below.
    document->logArchivePath.reset();
    document->simulatorDeviceID = device.id;
    document->simulatorDeviceName = device.name;
    document->simulatorRuntime = device.runtime;
    auto *model = saveAndTake(windowID, *document);
    if (!model)
        return;
    model->startStreaming();
    model->setHasUserEdits(true);
    closePicker();
    setSimulatorPickerSessionID(std::nullopt);
}

// Saves the document, then gives it to the window's model with the stream stopped and the session
// reset. Nothing is running on return, so the caller must start the stream or load the archive. A
// null result means there is no model to work with.
WindowViewModel *AppCoordinator::saveAndTake(const QUuid &windowID, const WindowState &document)
{
    (void)documents.save(document);
    auto *model = registry->viewModelForWindow(windowID);
    if (!model)
        return nullptr;
    model->stopStreaming();
    model->replaceDocument(document);
    model->resetSession();
    return model;
}

// Sets a window up with default lanes and an empty base filter, and is used both for a window
// awaiting setup and for the fresh one made when a source is replaced.
void AppCoordinator::applyBlankSource(const QUuid &windowID)
{
    assertOwnThread();
    auto document = loadWindowState(windowID);
    if (!document)
        return;
    document->lanes = defaultLanes();
    document->baseFieldConfig = FieldConfig::empty();
    document->baseUsesGlobalLogStream = false;
    document->syncBasePredicate();
    document->logSource = SessionLogSource::host;
    registry->markConfigured(windowID);
    (void)documents.save(*document);
    reloadWindowFromState(windowID, *document, false);
    // Cleared after the reload, so a window that is merely blank closes without a save prompt.
    if (auto *model = registry->registeredViewModel(windowID))
        model->setHasUserEdits(false);
}

// Lanes and base filter stay as they are, and only the details of the former source go. The stream
// is resumed for the host source alone.
void AppCoordinator::applyHostLive(SessionLogSource source, const QUuid &windowID)
{
    assertOwnThread();
    auto document = loadWindowState(windowID);
    if (!document)
        return;
    document->logSource = source;
    clearSourceDetails(*document);
    auto *model = saveAndTake(windowID, *document);
    if (!model)
        return;
    model->setHasUserEdits(true);
    if (source == SessionLogSource::host)
        resumeStreamForSource(windowID);
    closePicker();
}

void AppCoordinator::replaceSourceInCurrentWindow()
{
    assertOwnThread();
    if (!replacePromptWindow || !pendingSource)
        return;
    // Both values are copied out because the setters below empty the optionals. The prompt is gone
    // before the window starts to change.
    const auto windowID = *replacePromptWindow;
    const auto source = *pendingSource;
    setSourceReplacePromptSessionID(std::nullopt);
    setPendingWindowSource(std::nullopt);
    applyPendingWindowSource(source, windowID);
}

// The copy must be stored before the source is replaced. If that fails, prompt and pending source
// stay, so the user can try another name or give up.
void AppCoordinator::saveCurrentThenReplaceSource(const QString &name)
{
    assertOwnThread();
    if (!replacePromptWindow || !pendingSource)
        return;
    const auto windowID = *replacePromptWindow;
    const auto source = *pendingSource;
    if (!saveWindowCopy(windowID, name))
        return;
    setSourceReplacePromptSessionID(std::nullopt);
    setPendingWindowSource(std::nullopt);
    applyPendingWindowSource(source, windowID);
}

// Simulator and archive keep the window's layout and change only its source. Blank and sample
// start in a new window that takes over the old one's place on screen.
void AppCoordinator::applyPendingWindowSource(
    const PendingWindowSource &source, const QUuid &windowID)
{
    assertOwnThread();
    switch (source.kind) {
    case PendingWindowSource::Kind::simulator:
        applySimulator(source.device, windowID, true);
        break;
    case PendingWindowSource::Kind::logArchive:
        applyLogArchive(source.path, windowID, true);
        break;
    case PendingWindowSource::Kind::hostBlank: {
        const auto created = registry->createWindow();
        // applyBlankSource overwrites lanes and filter, so it runs only on a window that is still
        // waiting for its setup.
        if (registry->isAwaitingSetup(created))
            applyBlankSource(created);
        swapWindow(windowID, created);
        break;
    }
    case PendingWindowSource::Kind::hostSample:
        applySampleSource(windowID);
        break;
    case PendingWindowSource::Kind::hostLive:
        applyHostLive(SessionLogSource::host, windowID);
        break;
    }
}

// Stores the window's current configuration as a separate saved window. The open window keeps its
// own document and ID.
bool AppCoordinator::saveWindowCopy(const QUuid &windowID, const QString &name)
{
    assertOwnThread();
    auto *model = registry->registeredViewModel(windowID);
    if (!model)
        return false;
    const auto trimmed = name.trimmed();
    // The copy is a new window, so its name is checked under a fresh ID and not under windowID.
    if (!isValidSaveName(trimmed, QUuid::createUuid()))
        return false;
    auto copy = model->document();
    copy.id = QUuid::createUuid();
    copy.isSavedLayout = true;
    // No window shows the copy, so it must not be stored as having been open.
    copy.wasOpenAtQuit = false;
    copy.name = trimmed;
    copy.createdAt = clock();
    copy.updatedAt = clock();
    if (!documents.save(copy)) {
        // The user asked to keep this configuration: replacing it now would lose it.
        setSourceReplacePromptError(saveCopyFailedText);
        return false;
    }
    setSourceReplacePromptError(std::nullopt);
    // Raised only after the store has accepted the copy, so the list finds it when it reloads.
    raiseSavedLayoutsListRevision();
    return true;
}

// The preset goes to a fresh window first, because applyPreset turns away one that is already
// configured; then that window takes the old one's place.
QUuid AppCoordinator::applySampleSource(const QUuid &windowID)
{
    assertOwnThread();
    const auto created = registry->createWindow();
    applyPreset(created,
        LanePresets::networkingLanes(AppSettings::currentDefaultLaneHistoryLimit()),
        LanePresets::networkingExample(), samplePresetName);
    swapWindow(windowID, created);
    // The swap resumes by the reopen setting, which may have paused everything. The sample is
    // meant to run, so this starts it whatever the setting says.
    if (auto *model = registry->registeredViewModel(created))
        model->resumeAll(false);
    return created;
}

// Works only on a window awaiting setup, so it can't overwrite a configured one. It returns
// without changes if the stored document is absent or carries another ID.
void AppCoordinator::applyPreset(const QUuid &windowID, const QList<LaneModel> &lanes,
    const FieldConfig &baseFilter, const std::optional<QString> &name)
{
    assertOwnThread();
    if (!registry->isAwaitingSetup(windowID))
        return;
    auto document = registry->loadStoredDocument(windowID);
    if (!document || document->id != windowID)
        return;
    if (name)
        document->name = *name;
    document->lanes = lanes;
    document->baseFieldConfig = baseFilter;
    document->baseUsesGlobalLogStream = false;
    document->syncBasePredicate();
    document->logSource = SessionLogSource::host;
    registry->markConfigured(windowID);
    (void)documents.save(*document);
    reloadWindowFromState(windowID, *document, true);
    // Set after the reload. A preset counts as an edit, so closing the window asks about saving,
    // unlike after applyBlankSource.
    if (auto *model = registry->registeredViewModel(windowID))
        model->setHasUserEdits(true);
}

// Puts a document into the window's session. The stream stops before buffers and document change,
// so entries of the old source don't reach the new lanes. With playAll the reopen setting is
// passed over.
void AppCoordinator::reloadWindowFromState(
    const QUuid &windowID, const WindowState &document, bool playAll)
{
    assertOwnThread();
    auto *model = registry->viewModelForWindow(windowID);
    if (!model)
        return;
    model->stopStreaming();
    model->clearBuffers(WindowViewModel::BufferClearing::forReload);
    model->replaceDocument(document);
    model->resetSession();
    if (playAll)
        model->resumeAll(false);
    else
        resumeStreamForSource(windowID);
    closePicker();
}

// Lets the window newID take over the platform window of oldID. The old session ends but its
// controller stays, the frame is carried over in the stored document, and the controller is bound
// to the new window at the very end.
void AppCoordinator::swapWindow(const QUuid &oldID, const QUuid &newID)
{
    assertOwnThread();
    // Without this check the steps below would close the very session they are meant to show.
    if (oldID == newID) {
        closePicker();
        return;
    }
    // The platform window stays where it is: the window that takes it over keeps its frame.
    const auto oldDocument = loadWindowState(oldID);
    const auto frame = oldDocument ? oldDocument->windowFrame : std::nullopt;
    // A window that was never set up leaves nothing to keep, so its stored document goes too. This
    // is asked while the old session is still open.
    if (registry->isAwaitingSetup(oldID))
        (void)documents.remove(oldID);
    registry->closeSessionKeepingController(oldID);
    // markReopened hands the stored document, frame and all, to the new window's session.
    if (auto document = frame ? loadWindowState(newID) : std::nullopt) {
        document->windowFrame = frame;
        (void)documents.save(*document);
    }
    registry->markReopened(newID);
    registry->viewModelForWindow(newID);
    resumeStreamForSource(newID);
    closePicker();
    // Comes last, when the new window's model exists and its source has been resumed.
    registry->rebindController(oldID, newID);
}

// An open window's own document wins, since it may hold edits that are not saved yet. A stored
// document with a different ID is treated as absent.
std::optional<WindowState> AppCoordinator::loadWindowState(const QUuid &windowID) const
{
    if (const auto *model = registry->registeredViewModel(windowID))
        return model->document();
    auto document = registry->loadStoredDocument(windowID);
    if (document && document->id != windowID)
        return std::nullopt;
    return document;
}

void AppCoordinator::resumeStreamForSource(const QUuid &windowID)
{
    assertOwnThread();
    auto *model = registry->registeredViewModel(windowID);
    if (!model)
        return;
    if (model->document().logSource == SessionLogSource::simulatorStub) {
        // Deferred to the event loop, so the device listing starts after the current command has
        // finished. With this as context object, the call is dropped if the coordinator is
        // destroyed first.
        QMetaObject::invokeMethod(
            this, [this, windowID] { resumeSimulatorWindow(windowID); }, Qt::QueuedConnection);
        return;
    }
    applyWindowReopenPlayState(*model, settings.windowReopenPlayState());
}

// An archive just loads its lanes, whatever the state says. For live sources preserve only starts
// the stream, without a resume or pause of everything.
void AppCoordinator::applyWindowReopenPlayState(WindowViewModel &model, WindowReopenPlayState state)
{
    if (model.document().logSource == SessionLogSource::logArchive) {
        model.loadArchiveForAllLanes();
        return;
    }
    switch (state) {
    case WindowReopenPlayState::playAll:
        model.resumeAll(false);
        break;
    case WindowReopenPlayState::pauseAll:
        model.pauseAll(false);
        break;
    case WindowReopenPlayState::preserve:
        model.startStreaming();
        break;
    }
}

// Starts a simulator window only if its device is still booted; otherwise it opens the device
// picker for the window.
void AppCoordinator::resumeSimulatorWindow(const QUuid &windowID)
{
    assertOwnThread();
    const auto *model = registry->registeredViewModel(windowID);
    // This runs from the queue, so the window may have closed or changed its source since the call
    // was posted.
    if (!model || model->document().logSource != SessionLogSource::simulatorStub)
        return;
    lister.bootedSimulators(this, [this, windowID](const SimulatorListResult &result) {
        // A failed listing counts as an empty one, which leads to the device picker below.
        const auto devices = result ? *result : QList<SimulatorDevice>{};
        setBootedSimulators(devices);
        // Looked up again because the answer can come after the window has closed; the pointer
        // from before the listing must not be used here.
        auto *current = registry->registeredViewModel(windowID);
        if (!current)
            return;
        const auto &deviceID = current->document().simulatorDeviceID;
        // A document without a device ID counts as not booted.
        const bool stillBooted = deviceID
            && std::any_of(devices.begin(), devices.end(),
                [&](const SimulatorDevice &d) { return d.id == *deviceID; });
        if (stillBooted)
            current->startStreaming();
        else
            setSimulatorPickerSessionID(windowID);
    });
}

void AppCoordinator::refreshBootedSimulators()
{
    assertOwnThread();
    lister.bootedSimulators(this, [this](const SimulatorListResult &result) {
        setBootedSimulators(result ? *result : QList<SimulatorDevice>{});
    });
}

// The copy is stored beside the window, so a name in the saved list is not proposed. For a window
// already saved as Work, the proposal comes from nextSavedLayoutName instead.
QString AppCoordinator::replacePromptProposedName(const QUuid &windowID) const
{
    const auto proposed = defaultSaveName(windowID);
    if (!documents.savedLayoutNames().contains(proposed))
        return proposed;
    return documents.nextSavedLayoutName(1);
}

// --- save, discard and quit ---

void AppCoordinator::beginSaveWindow(const std::optional<QUuid> &frontmostID)
{
    assertOwnThread();
    // An absent or unregistered window leaves the sheet state as it is.
    if (frontmostID && registry->isRegistered(*frontmostID))
        setSaveWindowLayoutSessionID(*frontmostID);
}

// A name the user chose is proposed unchanged. An untitled one passes its number on, so number 3
// starts the search for a saved name at 3; a window that isn't registered is treated as untitled
// number 1.
QString AppCoordinator::defaultSaveName(const QUuid &windowID) const
{
    const auto *model = registry->registeredViewModel(windowID);
    const QString name = model ? model->document().name : WindowNames::untitledName(1);
    if (const auto n = numericNameSuffix(name, WindowNames::untitledPrefix); n && *n > 0)
        return documents.nextSavedLayoutName(*n, windowID);
    return name;
}

bool AppCoordinator::isValidSaveName(const QString &name, const QUuid &windowID) const
{
    return !saveNameProblem(name, windowID).has_value();
}

std::optional<QString> AppCoordinator::saveNameProblem(
    const QString &name, const QUuid &windowID) const
{
    return saveNameProblem(name, documents.savedLayoutNames(windowID));
}

// Returns the first problem found, or nullopt for a usable name. The name is trimmed first, so
// blanks alone count as empty. The comparison is exact, letter case included: with Work taken,
// work is still free.
std::optional<QString> AppCoordinator::saveNameProblem(
    const QString &name, const QSet<QString> &takenNames)
{
    const auto trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Enter a name.");
    if (isUntitledForm(trimmed))
        return QStringLiteral("Saved windows can\u2019t use Untitled Window names.");
    if (takenNames.contains(trimmed))
        return QStringLiteral("A saved window already uses this name.");
    return std::nullopt;
}

// The model takes over the new name and saved state only after the store has accepted them. On a
// failure the sheet stays up and a waiting close or quit keeps waiting.
bool AppCoordinator::saveWindow(const QUuid &windowID, const QString &name)
{
    assertOwnThread();
    auto *model = registry->registeredViewModel(windowID);
    if (!model)
        return false;
    const auto trimmed = name.trimmed();
    if (!isValidSaveName(trimmed, windowID))
        return false;
    auto copy = model->document();
    copy.isSavedLayout = true;
    copy.name = trimmed;
    if (!documents.save(copy)) {
        model->markSaveFailed();
        return false;
    }
    model->replaceDocument(copy);
    model->setHasUserEdits(false);
    model->markSaved();
    raiseSavedLayoutsListRevision();
    // The sheet is closed before the waiting action goes on, because a resumed quit may open the
    // sheet again for the next window, and closing it afterwards would hide that one.
    setSaveWindowLayoutSessionID(std::nullopt);
    resumePendingSaveAction(windowID);
    return true;
}

void AppCoordinator::answerPendingQuit(bool shouldTerminate)
{
    if (!quitAnswerOwed)
        return;
    // Cleared before the handler runs, so one postponed quit gets one answer, even if the handler
    // leads back here.
    quitAnswerOwed = false;
    if (handlers.replyToApplicationShouldTerminate)
        handlers.replyToApplicationShouldTerminate(shouldTerminate);
}

void AppCoordinator::cancelSaveWindow(const std::optional<QUuid> &sheetWindowID)
{
    assertOwnThread();
    // A sheet that names a window other than the current one is out of date and is ignored.
    // Without an ID, whichever sheet is up gets cancelled.
    if (sheetWindowID && sheetWindowID != saveSheetWindow)
        return;
    setSaveWindowLayoutSessionID(std::nullopt);
    if (!pendingSave)
        return;
    const auto action = *pendingSave;
    setPendingSaveAction(std::nullopt);
    // Only a quit has someone waiting for an answer; a cancelled close simply leaves the window
    // open.
    if (action == PendingSaveAction::terminate)
        answerPendingQuit(false);
}

void AppCoordinator::resumePendingSaveAction(const QUuid &windowID)
{
    assertOwnThread();
    if (!pendingSave)
        return;
    const auto action = *pendingSave;
    // Cleared before acting, since the quit branch may set it again for the next unsaved window.
    setPendingSaveAction(std::nullopt);
    switch (action) {
    case PendingSaveAction::closeWindow:
        registry->performClose(windowID);
        break;
    case PendingSaveAction::terminate: {
        // Starts the questions over for the windows that remain. If A and B are both unsaved,
        // saving A comes here and asks about B. When the result is later, B's sheet is up and the
        // answer stays owed.
        const auto reply = terminateReply();
        if (reply != TerminateReply::later)
            answerPendingQuit(reply == TerminateReply::now);
        break;
    }
    }
}

// Saved windows, windows awaiting setup and windows without user edits close without a question.
bool AppCoordinator::windowNeedsSavePrompt(const QUuid &windowID) const
{
    const auto *model = registry->registeredViewModel(windowID);
    return model && !model->document().isSavedLayout && !registry->isAwaitingSetup(windowID)
        && model->hasUserEdits();
}

// Tells whether the window may close right now. Choosing save also gives false: the sheet opens,
// and the close is carried out by resumePendingSaveAction once the save succeeds.
bool AppCoordinator::shouldCloseWindow(const QUuid &windowID)
{
    assertOwnThread();
    if (!windowNeedsSavePrompt(windowID))
        return true;
    switch (discardDecision(windowID)) {
    case WindowDiscardDecision::discard:
        return true;
    case WindowDiscardDecision::cancel:
        return false;
    case WindowDiscardDecision::save:
        // A quit waiting on a save sheet keeps its claim: this window stays open, unsaved, and
        // the quit's sheet stays up.
        if (pendingSave == PendingSaveAction::terminate)
            return false;
        setPendingSaveAction(PendingSaveAction::closeWindow);
        setSaveWindowLayoutSessionID(windowID);
        return false;
    }
    return false;
}

// A handler set at run time comes before the alert. With neither available the answer is cancel,
// which keeps the window and its edits.
WindowDiscardDecision AppCoordinator::discardDecision(const QUuid &windowID)
{
    if (discardPrompt)
        return discardPrompt(windowID);
    const auto *model = registry->registeredViewModel(windowID);
    const QString name = model ? model->document().name : QStringLiteral("this window");
    if (handlers.runSaveWindowAlert)
        return handlers.runSaveWindowAlert(name);
    return WindowDiscardDecision::cancel;
}

QString AppCoordinator::saveAlertMessage(const QString &name)
{
    return QStringLiteral("Do you want to save the window \u201C") + name
        + QStringLiteral("\u201D?");
}

std::optional<QUuid> AppCoordinator::firstWindowNeedingPrompt() const
{
    for (const auto &id : registry->windowIDs())
        if (windowNeedsSavePrompt(id))
            return id;
    return std::nullopt;
}

// Asks about each window that needs it until none is left, then lets the quit go ahead. A cancel
// stops the quit, but windows already discarded in this run stay closed.
TerminateReply AppCoordinator::terminateReply()
{
    assertOwnThread();
    // Once termination is prepared no window closes any more; there is nothing left to ask.
    if (registry->isTerminating())
        return TerminateReply::now;
    // Searched afresh each round, because a discard closes its window and changes the list of open
    // ones.
    while (const auto id = firstWindowNeedingPrompt()) {
        switch (discardDecision(*id)) {
        case WindowDiscardDecision::cancel:
            return TerminateReply::cancel;
        case WindowDiscardDecision::discard:
            registry->closeWindow(*id);
            continue;
        case WindowDiscardDecision::save:
            setPendingSaveAction(PendingSaveAction::terminate);
            setSaveWindowLayoutSessionID(*id);
            // The caller is told to wait, and this flag makes answerPendingQuit send the final
            // answer once saving is done or cancelled.
            quitAnswerOwed = true;
            return TerminateReply::later;
        }
    }
    // Reached only when no window needs a question any more.
    registry->prepareForTermination();
    return TerminateReply::now;
}
