/*
 * Ties the name panel to the saving of one window, known by sessionID throughout. Save runs
 * trySave(), cancelling goes to the coordinator, and followCoordinator() dismisses the sheet once
 * the coordinator's session id is another. The text of a failure comes from the window's view
 * model, not from the save call.
 */
#include "views/window/SaveWindowLayoutSheet.h"

#include "shell/AppCoordinator.h"

#include <QLineEdit>
#include <QPushButton>

SaveWindowLayoutSheet::SaveWindowLayoutSheet(
    AppCoordinator &coordinator, const QUuid &windowID, const QString &initialName, QWidget *parent)
    : SaveNamePanel(
          coordinator, 420, titleText, noteText, initialName, windowID,
          [&coordinator, windowID]() -> std::optional<QString> {
              // Looked up anew each time instead of being captured, as the window may no longer be
              // registered; then there is no failure to show.
              const WindowViewModel *model = coordinator.open().registeredViewModel(windowID);
              return model ? model->saveError() : std::nullopt;
          },
          parent)
    , sessionID(windowID)
{
    addTrailingButtons({cancel, save});
    setCancelAction([this] { this->coordinator.cancelSaveWindow(sessionID); });
    connect(save, &QPushButton::clicked, this, &SaveWindowLayoutSheet::trySave);
    connect(&coordinator, &AppCoordinator::saveWindowLayoutSessionIDChanged, this,
        &SaveWindowLayoutSheet::followCoordinator);
    if (WindowViewModel *model = coordinator.open().registeredViewModel(windowID))
        connect(model, &WindowViewModel::saveErrorChanged, this, &SaveWindowLayoutSheet::refresh);
}

void SaveWindowLayoutSheet::trySave()
{
    // Tested here as well, so the slot does not depend on the button's state.
    if (hasProblem())
        return;
    // A save resumes what waited for it: a close may take this sheet's window with it.
    const QPointer<SaveWindowLayoutSheet> self(this);
    const bool saved = coordinator.saveWindow(sessionID, field->text());
    if (!self)
        return;
    if (saved)
        dismissQuietly();
    else
        refresh();
}

void SaveWindowLayoutSheet::followCoordinator()
{
    if (coordinator.saveWindowLayoutSessionID() != sessionID)
        dismissQuietly();
}
