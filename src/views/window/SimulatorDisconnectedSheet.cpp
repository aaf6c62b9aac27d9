/*
 * Builds the notice from the shared sheet column, with Dismiss wired as the user's cancel.
 */
#include "views/window/SimulatorDisconnectedSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SimulatorDisconnectedSheet::SimulatorDisconnectedSheet(Actions givenActions, QWidget *parent)
    : SheetPanel(440, 16, titleText, parent)
    , actions(std::move(givenActions))
    , dismiss(makeButton(dismissText))
    , close(makeButton(closeText))
{
    column()->addWidget(makeText(messageText, TextStyle::body, NamedColor::secondary));
    addTrailingButtons({dismiss, close});
    setCancelAction([this] { run(actions.onDismiss); });
    connect(dismiss, &QPushButton::clicked, this, &SimulatorDisconnectedSheet::cancelByUser);
    // Only the callback runs here: unlike Dismiss, this does not itself take the sheet off its
    // host.
    connect(close, &QPushButton::clicked, this, [this] { run(actions.onClose); });
}
