#pragma once

#include "model/FieldConfig.h"
#include "model/LaneModel.h"
#include "shell/LogWindowControlling.h"
#include "shell/OpenWindows.h"
#include "shell/PendingWindowSource.h"
#include "shell/QuitController.h"
#include "shell/WindowDiscardDecision.h"
#include "sources/SimulatorDevice.h"
#include "sources/SimulatorListing.h"
#include "storage/SettingsTypes.h"
#include "storage/WindowState.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;

// The application-wide object behind the menu commands and the window prompts: it owns the
// open-window registry, publishes which window shows which sheet or overlay, and runs the
// window commands, the source choice, and the save, discard and quit flows. Main thread only.
//
// Every published field has a change signal; assigning a value equal to the stored one is
// silent, except windowDiscardPromptHandler (always notifies) and the revision counters (every
// raise notifies). Operations given a window ID that is not registered do nothing.
class AppCoordinator final : public QObject {
    Q_OBJECT
public:
    // What the coordinator asks of the world outside it; every member may be left empty.
    struct Handlers {
        // The modal save alert for the window's name.
        std::function<WindowDiscardDecision(const QString &name)> runSaveWindowAlert;
        // The modal archive open panel: the chosen archive's path, or none.
        std::function<std::optional<QString>()> chooseLogArchive;
        // The later answer to a quit that was answered `later`.
        std::function<void(bool shouldTerminate)> replyToApplicationShouldTerminate;
    };

    AppCoordinator(WindowStateStoreProtocol &store, SimulatorListing &simulatorLister,
        OpenWindows::StreamerFactory logStreamerFactory, WindowViewModel::Services sessionServices,
        LogWindowControllerFactory controllerFactory, AppSettings &settings, Handlers handlers,
        OpenWindows::Clock clock = IsoDate::now, QObject *parent = nullptr);
    ~AppCoordinator() override;

    // Each window gets a live streamer, and so a stream process, of its own.
    static OpenWindows::StreamerFactory defaultLogStreamerFactory(Scheduler &scheduler);

    static inline const QString samplePresetName = QStringLiteral("Networking (Example)");
    static inline const QString saveCopyFailedText
        = QStringLiteral("Couldn\u2019t save a copy of this window.");

    // --- published state ---
    OpenWindows &open() { return *registry; }
    const OpenWindows &open() const { return *registry; }
    WindowStateStoreProtocol &store() const { return documents; }
    // The settings every window's views read.
    AppSettings &appSettings() const { return settings; }
    bool showManageSavedLayouts() const { return manageSavedLayouts; }
    void setShowManageSavedLayouts(bool value);
    const std::optional<QUuid> &saveWindowLayoutSessionID() const { return saveSheetWindow; }
    void setSaveWindowLayoutSessionID(std::optional<QUuid> value);
    qint64 savedLayoutsListRevision() const { return savedLayoutsRevision; }
    void raiseSavedLayoutsListRevision();
    using DiscardPromptHandler = std::function<WindowDiscardDecision(const QUuid &)>;
    const DiscardPromptHandler &windowDiscardPromptHandler() const { return discardPrompt; }
    void setWindowDiscardPromptHandler(DiscardPromptHandler handler);
    const std::optional<PendingSaveAction> &pendingSaveAction() const { return pendingSave; }
    void setPendingSaveAction(std::optional<PendingSaveAction> value);
    const std::optional<QUuid> &windowPickerSessionID() const { return pickerWindow; }
    void setWindowPickerSessionID(std::optional<QUuid> value);
    bool windowPickerIsSwitchFlow() const { return pickerIsSwitch; }
    void setWindowPickerIsSwitchFlow(bool value);
    const std::optional<PendingWindowSource> &pendingWindowSource() const { return pendingSource; }
    void setPendingWindowSource(std::optional<PendingWindowSource> value);
    const std::optional<QUuid> &sourceReplacePromptSessionID() const { return replacePromptWindow; }
    void setSourceReplacePromptSessionID(std::optional<QUuid> value);
    // Why the replace prompt's save-first action did not go ahead; shown in the prompt. Cleared
    // whenever the prompt closes or moves to another window.
    const std::optional<QString> &sourceReplacePromptError() const { return replacePromptError; }
    void setSourceReplacePromptError(std::optional<QString> value);
    const std::optional<QUuid> &simulatorPickerSessionID() const { return simulatorPickerWindow; }
    void setSimulatorPickerSessionID(std::optional<QUuid> value);
    const QList<SimulatorDevice> &bootedSimulators() const { return booted; }
    void setBootedSimulators(QList<SimulatorDevice> value);
    const std::optional<QUuid> &frontmostSessionID() const { return frontmost; }
    void setFrontmostSessionID(std::optional<QUuid> value);
    SimulatorListing &simulatorLister() const { return lister; }
    qint64 logCellTypographyRevision() const { return typographyRevision; }
    void raiseLogCellTypographyRevision();

    // --- window commands ---
    void openLaunchWindows();
    QUuid newWindow();
    // `frontmost` is frontmostWindowID of the key and main windows.
    void openLogSource(const std::optional<QUuid> &frontmost);
    void dismissWindowPicker();
    void duplicateWindow(const QUuid &windowID);
    void openSavedWindow(const QUuid &windowID);
    void deleteSavedWindow(const QUuid &windowID);
    bool renameWindow(const QUuid &windowID, const QString &name);
    bool addLane(const QUuid &windowID);
    bool duplicateLane(const QUuid &windowID, const QUuid &laneID);
    // A log window that became key, by its registered ID (none for any other window).
    void noteKeyWindow(const std::optional<QUuid> &registeredID);
    // The registered window IDs of the key and main windows, each none when that window is no
    // registered log window.
    std::optional<QUuid> frontmostWindowID(
        const std::optional<QUuid> &keyWindowID, const std::optional<QUuid> &mainWindowID) const;
    std::optional<QUuid> registeredWindowID(const std::optional<QUuid> &controllerWindowID) const;
    std::optional<QUuid> lastFrontmostWindowID() const;
    bool isAppSheetPresented() const;
    // A window view shown for the first time: it becomes frontmost and reopened, then either
    // shows the source picker (a window awaiting setup) or resumes its source.
    void windowViewDidAppear(const QUuid &windowID);

    // --- source choice and replacement ---
    QUuid chooseBlankSource(const QUuid &windowID);
    QUuid chooseSampleSource(const QUuid &windowID);
    // The picker's archive choice: the open panel, then the archive applied or held for the
    // replace prompt.
    void chooseLogArchiveForWindow(const QUuid &windowID);
    // The archive open panel: the chosen archive's path, or none.
    std::optional<QString> chooseArchivePath() const;
    // The picker's simulator choice: shows the simulator picker and lists the devices.
    void chooseSimulatorForWindow(const QUuid &windowID);
    void applyLogArchive(const QString &path, const QUuid &windowID, bool keepLayout);
    void applySimulator(const SimulatorDevice &device, const QUuid &windowID, bool keepLayout);
    void applyBlankSource(const QUuid &windowID);
    void applyHostLive(SessionLogSource source, const QUuid &windowID);
    void replaceSourceInCurrentWindow();
    void saveCurrentThenReplaceSource(const QString &name);
    void applyPendingWindowSource(const PendingWindowSource &source, const QUuid &windowID);
    // Writes a saved copy of the window under `name`; false when the name is refused or the
    // copy could not be written.
    bool saveWindowCopy(const QUuid &windowID, const QString &name);
    QUuid applySampleSource(const QUuid &windowID);
    void applyPreset(const QUuid &windowID, const QList<LaneModel> &lanes,
        const FieldConfig &baseFilter, const std::optional<QString> &name);
    void reloadWindowFromState(const QUuid &windowID, const WindowState &document, bool playAll);
    void swapWindow(const QUuid &oldID, const QUuid &newID);
    std::optional<WindowState> loadWindowState(const QUuid &windowID) const;
    void resumeStreamForSource(const QUuid &windowID);
    void resumeSimulatorWindow(const QUuid &windowID);
    void refreshBootedSimulators();
    static void applyWindowReopenPlayState(WindowViewModel &model, WindowReopenPlayState state);
    // The replace prompt's proposed name: defaultSaveName, or the first free "Saved Window N"
    // when a saved window already uses it.
    QString replacePromptProposedName(const QUuid &windowID) const;

    // --- save, discard and quit ---
    // `frontmost` is frontmostWindowID of the key and main windows.
    void beginSaveWindow(const std::optional<QUuid> &frontmost);
    QString defaultSaveName(const QUuid &windowID) const;
    bool isValidSaveName(const QString &name, const QUuid &windowID) const;
    std::optional<QString> saveNameProblem(const QString &name, const QUuid &windowID) const;
    // The same answer against names already read: `takenNames` are the saved windows' names
    // other than the window being named. For sheets that check as the user types.
    static std::optional<QString> saveNameProblem(
        const QString &name, const QSet<QString> &takenNames);
    bool saveWindow(const QUuid &windowID, const QString &name);
    // The save sheet of `sheetWindowID` was cancelled or dismissed. A sheet that is no longer
    // the one up (it saved, and the quit moved on to another window) cancels nothing.
    void cancelSaveWindow(const std::optional<QUuid> &sheetWindowID = std::nullopt);
    void resumePendingSaveAction(const QUuid &windowID);
    bool windowNeedsSavePrompt(const QUuid &windowID) const;
    bool shouldCloseWindow(const QUuid &windowID);
    WindowDiscardDecision discardDecision(const QUuid &windowID);
    TerminateReply terminateReply();

    // The alert's texts for a window's name.
    static QString saveAlertMessage(const QString &name);
    static inline const QString saveAlertInformativeText
        = QStringLiteral("Your work will be lost if you don\u2019t save.");

signals:
    void showManageSavedLayoutsChanged();
    void saveWindowLayoutSessionIDChanged();
    void savedLayoutsListRevisionChanged();
    void windowDiscardPromptHandlerChanged();
    void pendingSaveActionChanged();
    void windowPickerSessionIDChanged();
    void windowPickerIsSwitchFlowChanged();
    void pendingWindowSourceChanged();
    void sourceReplacePromptSessionIDChanged();
    void sourceReplacePromptErrorChanged();
    void simulatorPickerSessionIDChanged();
    void bootedSimulatorsChanged();
    void frontmostSessionIDChanged();
    void logCellTypographyRevisionChanged();

private:
    void assertOwnThread() const { Q_ASSERT(QThread::currentThread() == thread()); }
    QList<LaneModel> defaultLanes() const;
    bool isStoredSavedWindow(const QUuid &windowID) const;
    // Saves the document (a failure is ignored) and hands it to the window's session, stopped
    // and reset; none when the window has no session.
    WindowViewModel *saveAndTake(const QUuid &windowID, const WindowState &document);
    void closePicker();
    void answerPendingQuit(bool shouldTerminate);
    std::optional<QUuid> firstWindowNeedingPrompt() const;

    WindowStateStoreProtocol &documents;
    SimulatorListing &lister;
    AppSettings &settings;
    Handlers handlers;
    OpenWindows::Clock clock;
    std::unique_ptr<OpenWindows> registry;

    bool manageSavedLayouts = false;
    std::optional<QUuid> saveSheetWindow;
    qint64 savedLayoutsRevision = 0;
    DiscardPromptHandler discardPrompt;
    std::optional<PendingSaveAction> pendingSave;
    std::optional<QUuid> pickerWindow;
    bool pickerIsSwitch = false;
    std::optional<PendingWindowSource> pendingSource;
    std::optional<QUuid> replacePromptWindow;
    std::optional<QString> replacePromptError;
    std::optional<QUuid> simulatorPickerWindow;
    QList<SimulatorDevice> booted;
    std::optional<QUuid> frontmost;
    qint64 typographyRevision = 0;
    // A quit answered `later` whose answer is still owed; it is given exactly once.
    bool quitAnswerOwed = false;
};
