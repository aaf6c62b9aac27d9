/*
 * Tracks log windows by ID in two maps, one of sessions (view models) and one of platform window
 * controllers, which are filled and emptied separately. claimLaunchWindows runs bootstrapWindows
 * if need be and hands out the launch IDs once; viewModelForWindow builds a session from a stored
 * document on demand, and showWindow a controller. Objects dropped from either map are destroyed
 * later from the event loop, since the code dropping them may be running inside them. After
 * prepareForTermination, closeWindow and windowDidClose do nothing, so neither removes an entry.
 */
#include "shell/OpenWindows.h"

#include "shell/AppCoordinator.h"

#include <QMetaObject>

OpenWindows::OpenWindows(WindowStateStoreProtocol &store, StreamerFactory logStreamerFactory,
    WindowViewModel::Services sessionServices, LogWindowControllerFactory controllers, Clock clock,
    QObject *parent)
    : QObject(parent)
    , documents(store)
    , logStreamerFactory(std::move(logStreamerFactory))
    , sessionServices(std::move(sessionServices))
    , makeController(std::move(controllers))
    , clock(std::move(clock))
    , profileScenario([] { return profileScenarioFromEnvironment(); })
{
    // Sessions must save through the same store object as this registry, whatever store the caller
    // put in the services. `this->` is needed because the parameter of the same name has been
    // moved from.
    this->sessionServices.store = &documents;
}

OpenWindows::~OpenWindows() = default;

QList<QUuid> OpenWindows::windowIDs() const
{
    QList<QUuid> ids;
    ids.reserve(qsizetype(windows.size()));
    for (const auto &entry : windows)
        ids.append(entry.first);
    return ids;
}

WindowViewModel *OpenWindows::registeredViewModel(const QUuid &id) const
{
    const auto found = windows.find(id);
    return found == windows.end() ? nullptr : found->second.get();
}

LogWindowControlling *OpenWindows::controller(const QUuid &id) const
{
    const auto found = controllers.find(id);
    return found == controllers.end() ? nullptr : found->second.get();
}

void OpenWindows::setCoordinator(AppCoordinator *value)
{
    if (coordinatorRef.data() == value)
        return;
    coordinatorRef = value;
    emit coordinatorChanged();
}

void OpenWindows::setProfileScenarioSource(std::function<std::optional<ProfileScenario>()> source)
{
    profileScenario = std::move(source);
}

void OpenWindows::setPendingRestoreIDs(QList<QUuid> ids)
{
    if (pendingRestore == ids)
        return;
    pendingRestore = std::move(ids);
    emit pendingRestoreIDsChanged();
}

// The document may carry another ID than the one asked for, which is why viewModelForWindow and
// markReopened compare the two.
std::optional<WindowState> OpenWindows::loadStoredDocument(const QUuid &id) const
{
    return documents.load(id);
}

void OpenWindows::bootstrapWindows()
{
    if (bootstrapped)
        return;
    // Set before the work and the signal, so a handler that calls back in does not bootstrap a
    // second time.
    bootstrapped = true;
    emit didBootstrapChanged();

    // A profiling run opens just its own document: stale windows are not purged, and nothing from
    // the last session is restored.
    if (const auto scenario = profileScenario ? profileScenario() : std::nullopt) {
        WindowState document;
        switch (*scenario) {
        case ProfileScenario::firehoseUI:
            document = firehoseWindowState();
            break;
        case ProfileScenario::syntheticLoad:
            document = syntheticLoadWindowState();
            document.name = QStringLiteral("Profile: Synthetic Load");
            document.baseFieldConfig = FieldConfig::empty();
            document.baseUsesGlobalLogStream = true;
            document.syncBasePredicate();
            break;
        case ProfileScenario::blankNoStream:
            document = blankWindowState();
            break;
        }
        (void)documents.save(document);
        setPendingRestoreIDs({document.id});
        viewModelForWindow(document.id);
        return;
    }

    // Purging and renaming come first, so the restore list is read from the store as they leave
    // it. Restored windows are only listed here; their sessions are built when viewModelForWindow
    // is called for them.
    documents.purgeStaleWindows();
    documents.renameLegacyUntitledWindows();
    QList<QUuid> restore;
    for (const auto &document : documents.windowsOpenAtQuit())
        restore.append(document.id);
    // Guarantees at least one window. Unlike the restored ones, this one already has its session.
    if (restore.isEmpty())
        restore.append(createWindow());
    setPendingRestoreIDs(std::move(restore));
}

QList<QUuid> OpenWindows::claimLaunchWindows()
{
    assertOwnThread();
    bootstrapWindows();
    // The first caller gets all the IDs and later callers an empty list, so no launch window is
    // handed out twice.
    if (claimed)
        return {};
    claimed = true;
    emit launchClaimedChanged();
    QList<QUuid> taken = pendingRestore;
    setPendingRestoreIDs({});
    // Bootstrapping leaves at least one ID, so this applies only if the list was emptied before
    // the claim.
    if (taken.isEmpty())
        taken.append(createWindow());
    return taken;
}

// Supplies what new and duplicated windows share: a new ID, current times, and the mark that
// brings the window back at the next launch. The caller fills in the rest and saves it.
WindowState OpenWindows::freshDocument() const
{
    WindowState document;
    document.formatVersion = WindowState::currentFormatVersion;
    document.id = QUuid::createUuid();
    document.createdAt = clock();
    document.updatedAt = clock();
    document.lastOpenedAt = clock();
    document.wasOpenAtQuit = true;
    document.isSavedLayout = false;
    return document;
}

QUuid OpenWindows::createWindow()
{
    assertOwnThread();
    WindowState document = freshDocument();
    document.isPaused = false;
    document.streamLevel = QStringLiteral("debug");
    document.name = documents.nextUntitledName();
    document.logSource = SessionLogSource::host;
    document.baseFieldConfig = FieldConfig::empty();
    document.syncBasePredicate();
    document.baseUsesGlobalLogStream = false;
    (void)documents.save(document);
    registerWindow(document);
    // The window awaits setup until markConfigured is called or its session closes. Duplicates
    // skip this, as they take over a finished configuration.
    awaiting.insert(document.id);
    emit awaitingSetupChanged();
    return document.id;
}

QUuid OpenWindows::duplicateWindow(const QUuid &sourceID)
{
    assertOwnThread();
    std::optional<WindowState> source;
    // An open session's own document is preferred; the stored one is read only when no session is
    // registered. A null ID is returned when neither exists.
    if (const auto *model = registeredViewModel(sourceID))
        source = model->document();
    else
        source = loadStoredDocument(sourceID);
    if (!source)
        return {};

    WindowState copy = freshDocument();
    // A duplicate starts paused, whereas createWindow starts unpaused.
    copy.isPaused = true;
    copy.streamLevel = source->streamLevel;
    copy.logSource = source->logSource;
    copy.logArchivePath = source->logArchivePath;
    copy.simulatorDeviceID = source->simulatorDeviceID;
    copy.simulatorDeviceName = source->simulatorDeviceName;
    copy.simulatorRuntime = source->simulatorRuntime;
    copy.baseFieldConfig = source->baseFieldConfig;
    copy.baseUsesGlobalLogStream = source->baseUsesGlobalLogStream;
    // Must follow the two base settings copied above, from which the predicate is brought up to
    // date.
    copy.syncBasePredicate();
    copy.lanes = source->lanes;
    for (qsizetype i = 0; i < copy.lanes.size(); ++i) {
        auto &lane = copy.lanes[i];
        // New IDs keep the copy's lanes distinct from the source's. Order is renumbered by
        // position, so orders 0, 5, 7 become 0, 1, 2, and "Errors" becomes "Errors copy".
        lane.id = QUuid::createUuid();
        lane.title += QStringLiteral(" copy");
        lane.order = i;
    }
    // A saved layout's copy is named after it; any other source gives the next untitled name.
    copy.name = source->isSavedLayout ? documents.duplicateName(source->name)
                                      : documents.nextUntitledName();
    (void)documents.save(copy);
    registerWindow(copy);
    return copy.id;
}

WindowViewModel *OpenWindows::registerWindow(const WindowState &document)
{
    auto services = sessionServices;
    services.logStreamer = logStreamerFactory ? logStreamerFactory() : nullptr;
    auto model = std::make_unique<WindowViewModel>(document, std::move(services));
    auto *raw = model.get();
    if (auto previous = windows.find(document.id); previous != windows.end()) {
        // Never left behind streaming: a replaced session is closed before it goes.
        previous->second->stopStreaming();
        // Released first, because the assignment below would otherwise destroy the old session at
        // once, even if one of its signal handlers is still running.
        previous->second.release()->deleteLater();
    }
    windows[document.id] = std::move(model);
    emit windowsChanged();
    raw->stopStreaming();
    // Registering restores, reopens or duplicates a window: not the user's own clear, so its
    // archive lanes still load their newest pages.
    raw->clearBuffers(WindowViewModel::BufferClearing::forReload);
    return raw;
}

// Gives the open session, or builds one from the store. If the file for A holds document B, B is
// registered unless already open, and the answer for A is still null.
WindowViewModel *OpenWindows::viewModelForWindow(const QUuid &id)
{
    assertOwnThread();
    if (auto *model = registeredViewModel(id))
        return model;
    const auto document = loadStoredDocument(id);
    if (!document)
        return nullptr;
    if (document->id != id) {
        // A file copied or renamed by hand. Its document belongs to the ID inside it, but an
        // open window of that ID keeps its own session: the copy is not taken.
        if (!isRegistered(document->id))
            registerWindow(*document);
        return nullptr;
    }
    return registerWindow(*document);
}

void OpenWindows::markReopened(const QUuid &id)
{
    assertOwnThread();
    auto document = loadStoredDocument(id);
    if (!document || document->id != id)
        return;
    document->lastOpenedAt = clock();
    document->updatedAt = clock();
    // A shown window is open until it closes: a saved window reopened after it was closed is
    // saved at quit and comes back at the next launch like every other open window.
    document->wasOpenAtQuit = true;
    (void)documents.save(*document);
    // An open session holds its own document, so it must be given the new times too.
    if (auto *model = registeredViewModel(id))
        model->replaceDocument(*document);
    // Whether this is a saved layout is judged by what the store holds after the save; only then
    // is the layouts list told to refresh.
    const auto reread = loadStoredDocument(id);
    if (reread && reread->isSavedLayout && coordinatorRef)
        coordinatorRef->raiseSavedLayoutsListRevision();
}

void OpenWindows::rebindController(const QUuid &oldID, const QUuid &newID)
{
    assertOwnThread();
    if (oldID == newID)
        return;
    auto found = controllers.find(oldID);
    if (found == controllers.end())
        return;
    // Moved out before the erase, which would otherwise destroy the controller being rebound.
    auto controller = std::move(found->second);
    controllers.erase(found);
    controller->rebind(newID);
    // Retires any controller already held under the new ID; assigning over it would destroy it
    // immediately. With none there, this does nothing.
    releaseController(newID);
    controllers[newID] = std::move(controller);
    emit controllersChanged();
}

void OpenWindows::showWindow(const QUuid &id)
{
    assertOwnThread();
    if (auto *existing = controller(id)) {
        existing->showWindow();
        return;
    }
    if (!coordinatorRef || !makeController)
        return;
    auto created = makeController(id, *this, *coordinatorRef);
    if (!created)
        return;
    auto *raw = created.get();
    // Stored before it is shown, because showing makes the window's view call the coordinator, and
    // a lookup by ID must already find this controller.
    controllers[id] = std::move(created);
    emit controllersChanged();
    raw->showWindow();
}

void OpenWindows::performClose(const QUuid &id)
{
    assertOwnThread();
    if (auto *existing = controller(id); existing && existing->hasWindow())
        existing->performClose();
}

void OpenWindows::markConfigured(const QUuid &id)
{
    assertOwnThread();
    if (awaiting.remove(id))
        emit awaitingSetupChanged();
}

void OpenWindows::closeWindow(const QUuid &id)
{
    assertOwnThread();
    if (terminating)
        return;
    // The session goes first, then the window. A window without a controller still has its session
    // closed.
    closeSessionKeepingController(id);
    auto found = controllers.find(id);
    if (found == controllers.end())
        return;
    auto closing = std::move(found->second);
    // The controller leaves the map before its window closes, so a lookup during the close finds
    // nothing to close again. It then stays alive in `retiredControllers` until the event loop
    // runs, in case it is the caller.
    controllers.erase(found);
    emit controllersChanged();
    closing->closeWithoutConfirmation();
    retiredControllers.push_back(std::move(closing));
    QMetaObject::invokeMethod(this, [this] { retiredControllers.clear(); }, Qt::QueuedConnection);
}

void OpenWindows::windowDidClose(const QUuid &id)
{
    assertOwnThread();
    // Windows closing during termination keep their sessions registered, so prepareForTermination
    // can still stop and save them.
    if (terminating)
        return;
    closeSessionKeepingController(id);
    releaseController(id);
}

void OpenWindows::closeSessionKeepingController(const QUuid &id)
{
    assertOwnThread();
    if (terminating)
        return;
    releaseSession(id);
    if (awaiting.remove(id))
        emit awaitingSetupChanged();
}

void OpenWindows::releaseSession(const QUuid &id)
{
    auto found = windows.find(id);
    if (found == windows.end())
        return;
    // The session closes while still registered; handlers of windowsChanged then no longer find
    // it.
    found->second->closeSession();
    auto model = std::move(found->second);
    windows.erase(found);
    emit windowsChanged();
    // Callers may be running inside the session's own signal handlers.
    model.release()->deleteLater();
}

void OpenWindows::releaseController(const QUuid &id)
{
    auto found = controllers.find(id);
    if (found == controllers.end())
        return;
    // The controller is usually the caller (its window has just closed): it goes once control
    // has returned to the event loop.
    retiredControllers.push_back(std::move(found->second));
    controllers.erase(found);
    emit controllersChanged();
    // One queued call clears everything retired so far; a later one may find the list already
    // empty, which is harmless.
    QMetaObject::invokeMethod(this, [this] { retiredControllers.clear(); }, Qt::QueuedConnection);
}

void OpenWindows::prepareForTermination()
{
    assertOwnThread();
    // A repeated call emits no second signal but stops and saves the sessions again.
    if (!terminating) {
        terminating = true;
        emit isTerminatingChanged();
    }
    for (const auto &[id, model] : windows) {
        model->stopStreaming();
        // Only sessions marked to come back at the next launch are saved here; the others are just
        // stopped.
        if (model->document().wasOpenAtQuit)
            model->saveNow();
    }
}
