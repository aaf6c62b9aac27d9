/*
 * Computes a window's overlay flags afresh from the inputs, each independently of the others, so
 * several can be true at once.
 */
#include "views/window/WindowSheetState.h"

// The source picker has no WindowSheet value, so its flag has to be read from the field.
bool WindowSheetState::shows(WindowSheet sheet) const
{
    switch (sheet) {
    case WindowSheet::manageSavedWindows:
        return manageSavedWindows;
    case WindowSheet::sourceReplacePrompt:
        return sourceReplacePrompt;
    case WindowSheet::missingArchive:
        return missingArchive;
    case WindowSheet::simulatorDisconnected:
        return simulatorDisconnected;
    case WindowSheet::simulatorPicker:
        return simulatorPicker;
    case WindowSheet::saveWindow:
        return saveWindow;
    }
    return false;
}

WindowSheetState windowSheetState(const WindowSheetInputs &in)
{
    // An unset ID matches no window, even one whose own ID is null.
    const auto isThisWindow
        = [&](const std::optional<QUuid> &id) { return id.has_value() && *id == in.windowID; };
    WindowSheetState state;
    state.sourcePicker = isThisWindow(in.pickerWindow);
    state.manageSavedWindows = in.manageSavedWindowsRequested && isThisWindow(in.frontmostWindow);
    state.sourceReplacePrompt = isThisWindow(in.replacePromptWindow);
    // Without a model the two source problems are ignored, whatever their flags say.
    state.missingArchive = in.hasModel && in.archiveMissing;
    state.simulatorDisconnected = in.hasModel && in.simulatorDisconnectPrompt;
    state.simulatorPicker = isThisWindow(in.simulatorPickerWindow);
    state.saveWindow = isThisWindow(in.saveSheetWindow);
    return state;
}
