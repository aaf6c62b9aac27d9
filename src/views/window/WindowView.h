#pragma once

#include "views/window/WindowSheetState.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <array>

class AppCoordinator;
class AppSettings;
class LanesGridView;
class SheetHost;
class WindowViewModel;
struct SimulatorDevice;

// The root view of a log window, its window's central widget: the window's lanes grid, the
// source picker card over it (the grid then disabled and blurred behind the card), the window
// title, and the window-level sheets, each presented while what the coordinator or the session
// publishes says it belongs to this window. The view keeps no state of its own beyond what is on
// screen; a window whose session is gone closes itself once shown.
class WindowView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumContentWidth = 425;

    WindowView(const QUuid &windowID, AppCoordinator &coordinator, AppSettings &settings,
        QWidget *parent = nullptr);
    ~WindowView() override;

    QUuid windowID() const { return id; }
    // None when the window has no session.
    LanesGridView *lanesGrid() const { return grid; }
    SheetHost *sheetHost() const { return sheets; }
    // What is up now.
    const WindowSheetState &sheetState() const { return shown; }
    QWidget *sheet(WindowSheet which) const;
    QWidget *pickerCard() const { return picker; }
    bool isSourcePickerShown() const { return shown.sourcePicker; }
    // How many stills of the grid the picker's backdrop has taken.
    int pickerSnapshotCount() const;
    // Brings what is shown up to date at once, rather than on the next event-loop turn.
    void refreshNow();

    // A window title that shows the name as typed.
    static QString windowTitleFor(const QString &name);

    // --- the picker's choices ---
    void pickerChoseBlank();
    void pickerChoseSample();
    void pickerChoseLogArchive();
    void openSimulatorPicker();
    void pickerCancelled();
    // --- the source problem sheets' buttons ---
    void relinkLogArchive();
    void switchToLiveAfterMissingArchive();
    void closeWindow();
    void dismissSimulatorDisconnect();
    void closeAfterSimulatorDisconnect();
    // --- the simulator picker's callbacks ---
    void refreshBootedSimulators();
    void simulatorChosen(const SimulatorDevice &device);
    void simulatorPickerClosed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class PickerOverlay;

    // The slots: the picker card, and each sheet's panel, which this view presents on the
    // window's sheet host and takes down again.
    QWidget *buildPickerCard();
    QWidget *presentSaveWindowSheet();
    QWidget *presentManageSavedWindowsSheet();
    QWidget *presentSourceReplacePrompt();
    QWidget *presentMissingArchiveSheet();
    QWidget *presentSimulatorPicker();
    QWidget *presentSimulatorDisconnectedSheet();

    QWidget *buildSheet(WindowSheet which);
    // What a user's dismissal of the sheet does; it never runs when the sheet goes because what
    // presented it changed.
    void sheetDismissedByUser(WindowSheet which);
    WindowSheetInputs sheetInputs() const;
    void refresh();
    void refreshTitle();
    void showPicker(bool show);
    void windowAppeared();
    bool isAwaitingSetup() const;
    WindowViewModel *session() const;

    QUuid id;
    AppCoordinator &coordinator;
    AppSettings &settings;
    QPointer<WindowViewModel> model;
    LanesGridView *grid = nullptr;
    PickerOverlay *overlay = nullptr;
    QWidget *picker = nullptr;
    SheetHost *sheets = nullptr;
    class CoalescedRefresh *refresher = nullptr;
    WindowSheetState shown;
    std::array<QPointer<QWidget>, allWindowSheets.size()> presented;
    bool appeared = false;
};
