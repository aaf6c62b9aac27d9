/*
 * Derives what the top bar row offers from a window's stored state, and turns a source choice into
 * calls on the coordinator. The state queries keep nothing between calls, and both the enable
 * states and the setup hint rest on canStream. For a choice, switchSource decides whether anything
 * happens and which of the callbacks bound by coordinatorCalls runs.
 */
#include "views/window/TopBarRowControls.h"

#include "filter/PredicateText.h"
#include "shell/AppCoordinator.h"

#include <QPointer>

namespace TopBarRowControls {

QString sourceLabel(SessionLogSource source, bool simulatorDisconnected)
{
    switch (source) {
    case SessionLogSource::host:
        return QStringLiteral("Live");
    case SessionLogSource::logArchive:
        return QStringLiteral("File");
    case SessionLogSource::simulatorStub:
        return simulatorDisconnected ? QStringLiteral("Simulator (disconnected)")
                                     : QStringLiteral("Simulator");
    }
    // Reached only by a value outside the enumerators, since every case above returns.
    return QStringLiteral("Live");
}

bool canStream(const WindowState &document)
{
    return document.logSource == SessionLogSource::logArchive
        || isMeaningfulPredicate(document.basePredicate) || document.baseUsesGlobalLogStream;
}

bool needsBaseFilterSetup(const WindowState &document)
{
    return !canStream(document);
}

// With a live source, no meaningful predicate and no global stream, Pause and Play show but all
// actions are disabled. An archive passes canStream whatever its filter, so there Follow is
// enabled and Clear all depends on hasAnyEvents alone.
ActionStates actionStates(const WindowState &document, bool hasAnyEvents)
{
    const bool streams = canStream(document);
    ActionStates states;
    states.showsPauseAndPlay = document.logSource != SessionLogSource::logArchive;
    states.pauseAndPlayEnabled = states.showsPauseAndPlay && streams;
    states.followEnabled = !states.showsPauseAndPlay && streams;
    states.clearAllEnabled = streams && hasAnyEvents;
    return states;
}

QList<SourceMenuItem> sourceMenuItems(SessionLogSource current)
{
    QList<SourceMenuItem> items{
        {QStringLiteral("Live"), SessionLogSource::host},
        {QStringLiteral("File"), SessionLogSource::logArchive},
        {QStringLiteral("Simulator"), SessionLogSource::simulatorStub},
    };
    for (SourceMenuItem &item : items)
        item.isOn = item.source == current;
    return items;
}

std::optional<SourceMenuItem> pickedItem(const QList<SourceMenuItem> &items, qsizetype index)
{
    // The index is signed, so both ends need a check: with three items, 0 to 2 pass while -1 and 3
    // give none.
    if (index < 0 || index >= items.size())
        return std::nullopt;
    return items[index];
}

SourceSwitchCalls coordinatorCalls(AppCoordinator &coordinator, const QUuid &windowID)
{
    // The coordinator outlives every window view; the calls reach it through a guarded pointer
    // all the same, since a menu may still be open while the application shuts down.
    const QPointer<AppCoordinator> target(&coordinator);
    SourceSwitchCalls calls;
    // The lambdas copy the pointer and the ID, so they stay usable after this function's arguments
    // are gone.
    calls.applyBlankSource = [target, windowID] {
        if (target)
            target->applyBlankSource(windowID);
    };
    calls.applyHostLive = [target, windowID] {
        if (target)
            target->applyHostLive(SessionLogSource::host, windowID);
    };
    calls.applyLogArchive = [target, windowID](const QString &path, bool keepLayout) {
        if (target)
            target->applyLogArchive(path, windowID, keepLayout);
    };
    calls.openSimulatorPicker = [target, windowID] {
        if (target)
            target->chooseSimulatorForWindow(windowID);
    };
    return calls;
}

namespace {

void call(const std::function<void()> &f)
{
    // Calling an empty std::function throws std::bad_function_call, so a callback left unset is
    // skipped.
    if (f)
        f();
}

} // namespace

void switchSource(SessionLogSource choice, const SourceSwitchContext &context,
    const SourceSwitchCalls &calls, const ArchiveChooser &chooseArchive)
{
    switch (choice) {
    case SessionLogSource::host:
        // Checked before the comparison with the current source: a window awaiting setup
        // already carries the live source.
        if (context.awaitingSetup)
            call(calls.applyBlankSource);
        else if (context.current != SessionLogSource::host)
            call(calls.applyHostLive);
        return;
    case SessionLogSource::logArchive: {
        if (context.current == SessionLogSource::logArchive)
            return;
        // A missing chooser counts as Cancel: path is then empty and the window keeps its source.
        const std::optional<QString> path = chooseArchive ? chooseArchive() : std::nullopt;
        // keepLayout is the inverse of awaitingSetup: a window without a source yet passes false,
        // one that switches passes true.
        if (path && calls.applyLogArchive)
            calls.applyLogArchive(*path, !context.awaitingSetup);
        return;
    }
    case SessionLogSource::simulatorStub:
        call(calls.openSimulatorPicker);
        return;
    }
}

} // namespace TopBarRowControls
