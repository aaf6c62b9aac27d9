#pragma once

#include <QUuid>

#include <array>
#include <optional>

// Which of a window's overlays and sheets are up, from what the coordinator publishes and the
// window's own session: each prompt follows a window ID and shows only in that window, Manage
// Saved Windows follows one application-wide flag and shows only in the frontmost window, and the
// two source problem sheets follow the window's session.

enum class WindowSheet {
    manageSavedWindows,
    sourceReplacePrompt,
    missingArchive,
    simulatorDisconnected,
    simulatorPicker,
    saveWindow,
};

// The sheets in the order they stack, the first lowest.
inline constexpr std::array allWindowSheets{WindowSheet::manageSavedWindows,
    WindowSheet::sourceReplacePrompt, WindowSheet::missingArchive,
    WindowSheet::simulatorDisconnected, WindowSheet::simulatorPicker, WindowSheet::saveWindow};

// Whether the user may dismiss the sheet (Escape, its close): the two source problem sheets
// are left only through their buttons.
constexpr bool userMayDismiss(WindowSheet sheet)
{
    return sheet != WindowSheet::missingArchive && sheet != WindowSheet::simulatorDisconnected;
}

struct WindowSheetInputs {
    QUuid windowID;
    bool hasModel = false;
    std::optional<QUuid> pickerWindow;
    std::optional<QUuid> replacePromptWindow;
    std::optional<QUuid> simulatorPickerWindow;
    std::optional<QUuid> saveSheetWindow;
    bool manageSavedWindowsRequested = false;
    // The coordinator's frontmost window for the current key window.
    std::optional<QUuid> frontmostWindow;
    // The session's source is an archive and its error is exactly the missing-archive one.
    bool archiveMissing = false;
    bool simulatorDisconnectPrompt = false;
};

struct WindowSheetState {
    bool sourcePicker = false;
    bool manageSavedWindows = false;
    bool sourceReplacePrompt = false;
    bool missingArchive = false;
    bool simulatorDisconnected = false;
    bool simulatorPicker = false;
    bool saveWindow = false;

    bool shows(WindowSheet sheet) const;
    bool operator==(const WindowSheetState &) const = default;
};

WindowSheetState windowSheetState(const WindowSheetInputs &inputs);
