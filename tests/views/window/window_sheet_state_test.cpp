/*
 * Checks how the requests and problems known to the application become the set of sheets one
 * window shows. Each case starts from the inputs of a window with a session, changes a few of them
 * and compares the whole resulting state, so a sheet that should have stayed closed fails the case
 * too. A last test goes through the list of sheets and checks which of them the user may dismiss.
 */
#include "views/window/WindowSheetState.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The ids are random, as the cases depend only on whether an id equals that of the window under
// test.
const QUuid thisWindow = QUuid::createUuid();
const QUuid otherWindow = QUuid::createUuid();

struct Case {
    const char *what;
    std::function<void(WindowSheetInputs &)> given;
    WindowSheetState expected;
};

// Takes a pointer to a member so that a case can name the one flag it expects. The other flags
// keep their defaults.
WindowSheetState only(bool WindowSheetState::*flag)
{
    WindowSheetState state;
    state.*flag = true;
    return state;
}

TEST(WindowSheetState, EachPromptShowsOnlyInItsWindowAndManageOnlyInTheFrontmostOne)
{
    const Case cases[] = {
        {"nothing published", [](WindowSheetInputs &) {}, {}},
        {"picker here", [](auto &in) { in.pickerWindow = thisWindow; },
            only(&WindowSheetState::sourcePicker)},
        {"picker elsewhere", [](auto &in) { in.pickerWindow = otherWindow; }, {}},
        {"replace prompt here", [](auto &in) { in.replacePromptWindow = thisWindow; },
            only(&WindowSheetState::sourceReplacePrompt)},
        {"replace prompt elsewhere", [](auto &in) { in.replacePromptWindow = otherWindow; }, {}},
        {"simulator picker here", [](auto &in) { in.simulatorPickerWindow = thisWindow; },
            only(&WindowSheetState::simulatorPicker)},
        {"simulator picker elsewhere", [](auto &in) { in.simulatorPickerWindow = otherWindow; },
            {}},
        {"save sheet here", [](auto &in) { in.saveSheetWindow = thisWindow; },
            only(&WindowSheetState::saveWindow)},
        {"save sheet elsewhere", [](auto &in) { in.saveSheetWindow = otherWindow; }, {}},
        {"manage, this window frontmost",
            [](auto &in) {
                in.manageSavedWindowsRequested = true;
                in.frontmostWindow = thisWindow;
            },
            only(&WindowSheetState::manageSavedWindows)},
        {"manage, another window frontmost",
            [](auto &in) {
                in.manageSavedWindowsRequested = true;
                in.frontmostWindow = otherWindow;
            },
            {}},
        {"manage, no frontmost window", [](auto &in) { in.manageSavedWindowsRequested = true; },
            {}},
        {"frontmost without the request", [](auto &in) { in.frontmostWindow = thisWindow; }, {}},
        {"missing archive", [](auto &in) { in.archiveMissing = true; },
            only(&WindowSheetState::missingArchive)},
        {"missing archive without a session",
            [](auto &in) {
                in.hasModel = false;
                in.archiveMissing = true;
            },
            {}},
        {"device disconnected", [](auto &in) { in.simulatorDisconnectPrompt = true; },
            only(&WindowSheetState::simulatorDisconnected)},
        {"device disconnected without a session",
            [](auto &in) {
                in.hasModel = false;
                in.simulatorDisconnectPrompt = true;
            },
            {}},
        {"missing archive with the simulator picker over it",
            [](auto &in) {
                in.archiveMissing = true;
                in.simulatorPickerWindow = thisWindow;
            },
            [] {
                // The helper above sets one flag, so this state is built by a lambda called on the
                // spot. Both flags are expected together: the simulator picker does not replace
                // the missing archive sheet.
                WindowSheetState both;
                both.missingArchive = true;
                both.simulatorPicker = true;
                return both;
            }()},
    };
    for (const Case &c : cases) {
        WindowSheetInputs in;
        in.windowID = thisWindow;
        // The session is set before the case makes its changes, so that the cases without one can
        // turn it off again.
        in.hasModel = true;
        c.given(in);
        EXPECT_EQ(windowSheetState(in), c.expected) << c.what;
    }
}

TEST(WindowSheetState, OnlyTheSourceProblemSheetsRefuseTheUsersDismissal)
{
    // Going through the list means that a sheet added to it must be dismissible, unless it is one
    // of the two named here.
    for (const WindowSheet sheet : allWindowSheets) {
        const bool problem
            = sheet == WindowSheet::missingArchive || sheet == WindowSheet::simulatorDisconnected;
        EXPECT_EQ(userMayDismiss(sheet), !problem) << int(sheet);
    }
}

} // namespace
