/*
 * Builds one log window's content and keeps its title, source picker and sheets in step with the
 * session model and the coordinator. Signals from both go through a coalesced refresh, which
 * gathers plain inputs, works out which sheets should be up, and builds or dismisses panels until
 * the screen agrees. Buttons on the picker and sheets mostly change coordinator or session state,
 * and the refresh that follows changes what is on screen. A separate path carries lane and
 * document changes to the picker's overlay, which throttles its blurred stills of the grid.
 */
#include "views/window/WindowView.h"

#include "session/WindowViewModel.h"
#include "shell/AppCoordinator.h"
#include "storage/AppSettings.h"
#include "views/style/CoalescedRefresh.h"
#include "views/style/PlainText.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"
#include "views/window/LanesGridView.h"
#include "views/window/ManageSavedLayoutsSheet.h"
#include "views/window/MissingLogArchiveSheet.h"
#include "views/window/SaveWindowLayoutSheet.h"
#include "views/window/SheetHost.h"
#include "views/window/SheetPanel.h"
#include "views/window/SimulatorDisconnectedSheet.h"
#include "views/window/SimulatorPickerSheet.h"
#include "views/window/SourceReplacePrompt.h"
#include "views/window/WindowSessionPicker.h"
#include "views/window/WindowViewBlur.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Kept clear on each side of the card: in a view 425 wide the card gets at most 425 - 2 * 40 =
// 345.
constexpr int pickerPadding = 40;
constexpr qreal pickerCornerRadius = 12;
// Grabbing and blurring the grid is costly, so a burst of lane changes shares one grab per
// interval, about four a second at most.
constexpr auto snapshotInterval = std::chrono::milliseconds(250);

} // namespace

// Lies over the lanes grid while the source picker shows: a blurred snapshot of the grid,
// refreshed a few times a second while the grid changes beneath it, and the picker card centred
// on it with its shadow. The grid itself is disabled meanwhile and keeps running.
class WindowView::PickerOverlay final : public QWidget {
public:
    // The overlay takes the card as its child, so the card hides and is destroyed with it. It
    // starts hidden; appear() puts it up.
    PickerOverlay(WindowView &view, QWidget *card)
        : QWidget(&view)
        , view(view)
        , card(card)
    {
        setObjectName(QStringLiteral("pickerOverlay"));
        card->setParent(this);
        hide();
    }

    // Takes a new snapshot on the next interval, unless one is already due.
    void gridChanged()
    {
        // A hidden overlay can ignore changes because appear() takes a fresh still. A pending task
        // already covers this change, since the grid is grabbed when the task fires and not when
        // it is scheduled.
        if (!isVisible() || snapshotTask)
            return;
        // With no scheduler to delay on, the still is taken at once and without throttling.
        Scheduler *scheduler = view.model ? view.model->scheduler() : nullptr;
        if (!scheduler) {
            takeSnapshot();
            return;
        }
        // The delay counts from the first change and later ones do not restart it, so a grid that
        // never settles is still refreshed: changes at 0, 100 and 200 ms give one grab at 250 ms.
        snapshotTask = scheduler->schedule(
            std::chrono::duration_cast<Scheduler::Duration>(snapshotInterval), this, [this] {
                // Cleared before the grab, so that a change arriving from here on can schedule the
                // next still.
                snapshotTask.reset();
                takeSnapshot();
            });
    }

    void takeSnapshot()
    {
        if (!view.grid)
            return;
        // Only the grid and its children are rendered. The overlay is the grid's sibling, so it
        // never appears in its own still.
        snapshot = WindowViewBlur::blurred(view.grid->grab().toImage(), WindowViewBlur::radius);
        // Never reset, not even by disappear(), so the count runs over the whole life of the
        // overlay.
        ++snapshots;
        update();
    }

    void appear()
    {
        // The still is taken before show() so that the first paint already has it. The card is
        // placed last, from the geometry set here.
        setGeometry(view.rect());
        takeSnapshot();
        show();
        raise();
        placeCard();
    }

    void disappear()
    {
        hide();
        // A still that is due must not be grabbed for a hidden overlay. If the model is gone its
        // scheduler can't be reached, and only the stored ID is dropped.
        if (snapshotTask && view.model && view.model->scheduler())
            view.model->scheduler()->cancel(*snapshotTask);
        snapshotTask.reset();
        snapshot = {};
    }

    int snapshotCount() const { return snapshots; }

    void placeCard()
    {
        // The card gets its size hint cut to the room, then raised to its minimum hint, which is
        // cut to the room too, so it never enters the padding. With 345 of width, a hint of 400
        // gives 345, and a hint of 200 with a minimum of 260 gives 260.
        const QRect room
            = rect().adjusted(pickerPadding, pickerPadding, -pickerPadding, -pickerPadding);
        QSize size = card->sizeHint().boundedTo(room.size());
        size = size.expandedTo(card->minimumSizeHint().boundedTo(room.size()));
        QRect place(QPoint(0, 0), size);
        place.moveCenter(room.center());
        card->setGeometry(place);
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The card is centred again at once, while the old still is stretched over the new size
        // until the next grab replaces it.
        placeCard();
        gridChanged();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The still is smaller than the view and is stretched here to cover it. Without one, a
        // plain fill hides the grid.
        if (!snapshot.isNull())
            painter.drawImage(QRectF(rect()), snapshot);
        else
            painter.fillRect(rect(), ViewColors::color(NamedColor::textBackground));
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF cardRect = QRectF(card->geometry());
        // Drawn before the card's background, which then covers the middle of the shadow and
        // leaves only the soft edge showing.
        const QPixmap &shadow = WindowViewBlur::cardShadow(cardRect.size(), pickerCornerRadius);
        painter.drawPixmap(cardRect.topLeft() + WindowViewBlur::shadowOrigin(), shadow);
        painter.setPen(Qt::NoPen);
        // This is the card's rounded background. The card widget is a child, so Qt paints it
        // afterwards, on top.
        painter.setBrush(ViewColors::color(NamedColor::platformWindowBackground));
        painter.drawRoundedRect(cardRect, pickerCornerRadius, pickerCornerRadius);
    }

private:
    WindowView &view;
    QWidget *card;
    QImage snapshot;
    // Holds an ID only while a still is due; empty means the next change may schedule one.
    std::optional<Scheduler::TaskID> snapshotTask;
    int snapshots = 0;
};

// Without a registered session the grid, picker and overlay stay null for the life of the view, so
// code that uses them has to check first. The sheet host and the coordinator's signals are set up
// either way.
WindowView::WindowView(
    const QUuid &windowID, AppCoordinator &coordinator, AppSettings &settings, QWidget *parent)
    : QWidget(parent)
    , id(windowID)
    , coordinator(coordinator)
    , settings(settings)
    , model(coordinator.open().registeredViewModel(windowID))
{
    setObjectName(QStringLiteral("windowView"));
    setMinimumWidth(minimumContentWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Made before the first watch() call, since the signals below are all routed through it.
    refresher = new CoalescedRefresh(this, [this] { refresh(); });
    if (model) {
        grid = new LanesGridView(*model, coordinator, settings, this);
        layout->addWidget(grid);
        picker = buildPickerCard();
        // Left out of the layout on purpose: the layout would place it beside the grid, and it has
        // to cover it.
        overlay = new PickerOverlay(*this, picker);
        refresher->watch(model.data(), &WindowViewModel::documentChanged);
        refresher->watch(model.data(), &WindowViewModel::streamErrorChanged);
        refresher->watch(model.data(), &WindowViewModel::simulatorDisconnectPromptChanged);
        // Lane changes alter the grid's picture but not which sheets are up, so they skip the
        // refresher. A document change goes both ways, as it can alter the title as well as the
        // picture.
        const auto snapshotLater = [this] {
            if (overlay)
                overlay->gridChanged();
        };
        connect(model.data(), &WindowViewModel::laneRowsChanged, this, snapshotLater);
        connect(model.data(), &WindowViewModel::laneChanged, this, snapshotLater);
        connect(model.data(), &WindowViewModel::documentChanged, this, snapshotLater);
    }
    sheets = new SheetHost(this);
    // However a sheet went, it is no longer this view's to take down.
    connect(sheets, &SheetHost::dismissed, this, [this](QWidget *gone) {
        // Emptying the slot lets the scheduled refresh build the sheet again if the state still
        // asks for it.
        for (QPointer<QWidget> &panel : presented) {
            if (panel == gone)
                panel = nullptr;
        }
        refresher->schedule();
    });

    refresher->watch(&coordinator, &AppCoordinator::windowPickerSessionIDChanged);
    refresher->watch(&coordinator, &AppCoordinator::windowPickerIsSwitchFlowChanged);
    refresher->watch(&coordinator, &AppCoordinator::showManageSavedLayoutsChanged);
    refresher->watch(&coordinator, &AppCoordinator::sourceReplacePromptSessionIDChanged);
    refresher->watch(&coordinator, &AppCoordinator::simulatorPickerSessionIDChanged);
    refresher->watch(&coordinator, &AppCoordinator::saveWindowLayoutSessionIDChanged);
    refresher->watch(&coordinator, &AppCoordinator::frontmostSessionIDChanged);
    refresher->watch(&coordinator.open(), &OpenWindows::windowsChanged);
    refresher->watch(&coordinator.open(), &OpenWindows::awaitingSetupChanged);
    // The active window feeds the choice of frontmost window in sheetInputs(), so a focus change
    // can move a sheet from one window to another.
    refresher->watch(qApp, &QGuiApplication::focusWindowChanged);
    // Run directly, so the view is right before the event loop turns. It must follow the creation
    // of the sheet host, because it may present a sheet at once.
    refresh();
}

WindowView::~WindowView() = default;

QString WindowView::windowTitleFor(const QString &name)
{
    return PlainText::windowTitleEscaped(name);
}

// Null when the window never had a session, and also once the model has been destroyed, as
// QPointer clears itself.
WindowViewModel *WindowView::session() const
{
    return model.data();
}

bool WindowView::isAwaitingSetup() const
{
    return coordinator.open().isAwaitingSetup(id);
}

// The enum value is the array index, here and in refresh(), so the values must start at zero and
// stay below the size of allWindowSheets.
QWidget *WindowView::sheet(WindowSheet which) const
{
    return presented[std::size_t(which)].data();
}

int WindowView::pickerSnapshotCount() const
{
    return overlay ? overlay->snapshotCount() : 0;
}

// Scheduling first gives flush() a refresh to run even when no watched signal has fired.
void WindowView::refreshNow()
{
    refresher->schedule();
    refresher->flush();
}

// --- the slots ---

QWidget *WindowView::buildPickerCard()
{
    // The callbacks capture this view. That holds because the card, made here without a parent, is
    // handed to the overlay, which the view owns.
    WindowSessionPickerActions actions;
    actions.onSelectHostNewBlank = [this] { pickerChoseBlank(); };
    actions.onSelectHostNewWithSampleContent = [this] { pickerChoseSample(); };
    actions.onSelectLogArchive = [this] { pickerChoseLogArchive(); };
    actions.onSelectSimulator = [this] { openSimulatorPicker(); };
    actions.onCancel = [this] { pickerCancelled(); };
    auto *card
        = new WindowSessionPickerSheet(coordinator.windowPickerIsSwitchFlow(), std::move(actions));
    card->setObjectName(QStringLiteral("sourcePickerCard"));
    // The one card serves both flows: it follows the flag the picker was opened with.
    connect(&coordinator, &AppCoordinator::windowPickerIsSwitchFlowChanged, card,
        [this, card] { card->setSwitchFlow(coordinator.windowPickerIsSwitchFlow()); });
    return card;
}

QWidget *WindowView::presentSaveWindowSheet()
{
    // The save may be meant for another window than this one; with no request recorded it falls
    // back to this window. The proposed name is asked for the same ID, so name and target agree.
    const QUuid saving = coordinator.saveWindowLayoutSessionID().value_or(id);
    return new SaveWindowLayoutSheet(coordinator, saving, coordinator.defaultSaveName(saving));
}

QWidget *WindowView::presentManageSavedWindowsSheet()
{
    return new ManageSavedLayoutsSheet(coordinator);
}

QWidget *WindowView::presentSourceReplacePrompt()
{
    return new SourceReplacePrompt(coordinator, id, coordinator.replacePromptProposedName(id));
}

QWidget *WindowView::presentMissingArchiveSheet()
{
    // The path is read once, as the sheet is built, and is empty without a model. The callbacks
    // are matched by position: relink, go live, pick a simulator, close.
    const std::optional<QString> path = model ? model->document().logArchivePath : std::nullopt;
    return new MissingLogArchiveSheet(path,
        {[this] { relinkLogArchive(); }, [this] { switchToLiveAfterMissingArchive(); },
            [this] { openSimulatorPicker(); }, [this] { closeWindow(); }});
}

QWidget *WindowView::presentSimulatorPicker()
{
    // This local is the simulator sheet, not the source picker card that the member of the same
    // name holds.
    auto *picker = new SimulatorPickerSheet(coordinator.bootedSimulators(),
        {[this] { refreshBootedSimulators(); },
            [this](const SimulatorDevice &device) { simulatorChosen(device); },
            [this] { simulatorPickerClosed(); }});
    // The sheet is the connection's context, so updates stop when it is destroyed and the lambda
    // never uses a dead pointer.
    connect(&coordinator, &AppCoordinator::bootedSimulatorsChanged, picker,
        [this, picker] { picker->setDevices(coordinator.bootedSimulators()); });
    return picker;
}

QWidget *WindowView::presentSimulatorDisconnectedSheet()
{
    // Matched by position: the first callback keeps the window open, the second closes it.
    return new SimulatorDisconnectedSheet(
        {[this] { dismissSimulatorDisconnect(); }, [this] { closeAfterSimulatorDisconnect(); }});
}

QWidget *WindowView::buildSheet(WindowSheet which)
{
    // There is no default label, so a compiler that checks enum switches can point out a sheet
    // added without a case.
    switch (which) {
    case WindowSheet::manageSavedWindows:
        return presentManageSavedWindowsSheet();
    case WindowSheet::sourceReplacePrompt:
        return presentSourceReplacePrompt();
    case WindowSheet::missingArchive:
        return presentMissingArchiveSheet();
    case WindowSheet::simulatorDisconnected:
        return presentSimulatorDisconnectedSheet();
    case WindowSheet::simulatorPicker:
        return presentSimulatorPicker();
    case WindowSheet::saveWindow:
        return presentSaveWindowSheet();
    }
    return nullptr;
}

// --- what is shown ---

WindowSheetInputs WindowView::sheetInputs() const
{
    // Everything the decision depends on is copied into plain values here, which keeps
    // windowSheetState() free of widgets and of the coordinator.
    WindowSheetInputs in;
    in.windowID = id;
    in.hasModel = model != nullptr;
    in.pickerWindow = coordinator.windowPickerSessionID();
    in.replacePromptWindow = coordinator.sourceReplacePromptSessionID();
    in.simulatorPickerWindow = coordinator.simulatorPickerSessionID();
    in.saveSheetWindow = coordinator.saveWindowLayoutSessionID();
    in.manageSavedWindowsRequested = coordinator.showManageSavedLayouts();
    // A log window's object name is its window ID; Linux has no separate main window.
    std::optional<QUuid> active;
    // Stays empty when the application has no active window, or when the active one, such as a
    // dialog, has a name that does not parse as an ID.
    if (const QWidget *window = QApplication::activeWindow()) {
        if (const QUuid named = QUuid::fromString(window->objectName()); !named.isNull())
            active = named;
    }
    in.frontmostWindow = coordinator.frontmostWindowID(active, active);
    in.archiveMissing = model && model->isArchiveMissing();
    in.simulatorDisconnectPrompt = model && model->simulatorDisconnectPrompt();
    return in;
}

void WindowView::refresh()
{
    refreshTitle();
    const WindowSheetState next = windowSheetState(sheetInputs());
    // The new state is stored before any panel is built or removed, so code that reads
    // sheetState() during those calls sees the new one.
    const WindowSheetState before = shown;
    shown = next;
    // The second test puts the overlay up again if it was hidden while still wanted. It asks
    // isHidden() because a child shown inside a window not yet on screen is neither hidden nor
    // visible; isVisible() would make each refresh take another still.
    if (before.sourcePicker != next.sourcePicker
        || (next.sourcePicker && overlay && overlay->isHidden()))
        showPicker(next.sourcePicker);
    for (const WindowSheet which : allWindowSheets) {
        QPointer<QWidget> &panel = presented[std::size_t(which)];
        // Compared with the live panel and not with the previous state, so a panel that went away
        // by itself is built again while it is still wanted.
        if (next.shows(which) && !panel) {
            panel = buildSheet(which);
            if (auto *own = qobject_cast<SheetPanel *>(panel.data())) {
                // A sheet panel carries its own cancel, which clears what presented it.
                own->presentIn(*sheets);
            } else {
                // Other panels have no cancel of their own, so the host's cancel leads to
                // sheetDismissedByUser(), and Escape works only where the user may dismiss the
                // sheet.
                SheetOptions options;
                options.escapeCancels = userMayDismiss(which);
                options.onCancel = [this, which] { sheetDismissedByUser(which); };
                sheets->present(panel, options);
            }
        } else if (!next.shows(which) && panel) {
            // The reason marks this as a change of state, not a user's cancel. The slot is emptied
            // here as well, so the panel counts as gone even if its widget lives a little longer.
            sheets->dismiss(panel, SheetDismissal::presenterChanged);
            panel = nullptr;
        }
    }
}

void WindowView::refreshTitle()
{
    if (!model)
        return;
    // A view that is its own top-level widget has no surrounding window to name, so the title is
    // left alone.
    if (QWidget *top = window(); top != this)
        ViewText::setWindowTitleIfChanged(top, windowTitleFor(model->document().name));
}

void WindowView::showPicker(bool show)
{
    if (!grid || !overlay)
        return;
    // The grid is disabled before appear() runs, so the first still already shows it in the state
    // it keeps behind the card.
    grid->setEnabled(!show);
    if (show)
        overlay->appear();
    else
        overlay->disappear();
}

void WindowView::sheetDismissedByUser(WindowSheet which)
{
    // The slot is emptied first, then the state that asked for the sheet is cleared. Were that
    // state left set, the next refresh would present the sheet again.
    presented[std::size_t(which)] = nullptr;
    switch (which) {
    case WindowSheet::manageSavedWindows:
        // The flag is the application's: only the window that shows the sheet clears it.
        if (windowSheetState(sheetInputs()).manageSavedWindows)
            coordinator.setShowManageSavedLayouts(false);
        break;
    case WindowSheet::sourceReplacePrompt:
        // The source waiting for the user's answer goes together with the prompt, so a cancelled
        // choice can't be picked up later.
        coordinator.setPendingWindowSource(std::nullopt);
        coordinator.setSourceReplacePromptSessionID(std::nullopt);
        break;
    // There is no flag to clear: the input for this sheet is the model's isArchiveMissing(), which
    // a dismissal does not change.
    case WindowSheet::missingArchive:
        break;
    case WindowSheet::simulatorDisconnected:
        if (model && model->simulatorDisconnectPrompt())
            model->setSimulatorDisconnectPrompt(false);
        break;
    case WindowSheet::simulatorPicker:
        coordinator.setSimulatorPickerSessionID(std::nullopt);
        break;
    case WindowSheet::saveWindow:
        coordinator.cancelSaveWindow(id);
        break;
    }
}

// --- appearing ---

void WindowView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Repeated here because during construction the view may have had no window around it yet, and
    // refreshTitle() then does nothing.
    refreshTitle();
    // Once per view: a window shown again (restored, back on this desktop) neither resumes its
    // lanes nor is marked reopened again.
    if (appeared || event->spontaneous())
        return;
    // Set before the call, so that a show event caused by it can't run the first-time work twice.
    appeared = true;
    windowAppeared();
}

void WindowView::windowAppeared()
{
    // The view is the queued call's context, so the close is dropped if the view is destroyed
    // before that turn.
    if (!model) {
        // A window is not closed from inside its own showing: on the next turn.
        QMetaObject::invokeMethod(this, [this] { closeWindow(); }, Qt::QueuedConnection);
        return;
    }
    coordinator.windowViewDidAppear(id);
}

void WindowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout sizes the overlay, so it is fitted by hand. A hidden one is skipped because
    // appear() sets its geometry.
    if (overlay && overlay->isVisible())
        overlay->setGeometry(rect());
}

// --- actions ---

void WindowView::pickerChoseBlank()
{
    (void)coordinator.chooseBlankSource(id);
}

void WindowView::pickerChoseSample()
{
    (void)coordinator.chooseSampleSource(id);
}

void WindowView::pickerChoseLogArchive()
{
    coordinator.chooseLogArchiveForWindow(id);
}

void WindowView::openSimulatorPicker()
{
    coordinator.chooseSimulatorForWindow(id);
}

void WindowView::pickerCancelled()
{
    // Read before the dismissal, so it describes the window as it was when the user cancelled. A
    // window still awaiting setup has nothing to show and closes; one that was switching source
    // stays as it is.
    const bool wasAwaitingSetup = isAwaitingSetup();
    coordinator.dismissWindowPicker();
    if (wasAwaitingSetup)
        closeWindow();
}

void WindowView::relinkLogArchive()
{
    // Read before the user is asked for a path, then passed on inverted: true for a window already
    // set up, false for one still awaiting setup. If no path is chosen nothing changes.
    const bool awaiting = isAwaitingSetup();
    if (const auto path = coordinator.chooseArchivePath())
        coordinator.applyLogArchive(*path, id, !awaiting);
}

void WindowView::switchToLiveAfterMissingArchive()
{
    // A window that was never set up starts blank, while one already in use is moved to the live
    // host source.
    if (isAwaitingSetup())
        coordinator.applyBlankSource(id);
    else
        coordinator.applyHostLive(SessionLogSource::host, id);
}

void WindowView::closeWindow()
{
    // The view is only the central widget, so closing goes through the window registry by ID and
    // not through QWidget::close().
    coordinator.open().performClose(id);
}

void WindowView::dismissSimulatorDisconnect()
{
    if (model && model->simulatorDisconnectPrompt())
        model->setSimulatorDisconnectPrompt(false);
}

void WindowView::closeAfterSimulatorDisconnect()
{
    // The prompt is cleared before the close, so the session is not left with it set.
    dismissSimulatorDisconnect();
    closeWindow();
}

void WindowView::refreshBootedSimulators()
{
    coordinator.refreshBootedSimulators();
}

void WindowView::simulatorChosen(const SimulatorDevice &device)
{
    // The setup state is read before the device is applied. Clearing the ID afterwards signals the
    // refresh that takes the picker down.
    coordinator.applySimulator(device, id, !isAwaitingSetup());
    coordinator.setSimulatorPickerSessionID(std::nullopt);
}

void WindowView::simulatorPickerClosed()
{
    coordinator.setSimulatorPickerSessionID(std::nullopt);
}
