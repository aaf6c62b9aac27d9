#pragma once

#include "views/window/SaveNamePanel.h"

#include <QUuid>

class AppCoordinator;

// Save Window: names a window and makes it a saved window. It serves the File menu's "Save
// Window…" and the save branch of the close and quit prompts. The window's own saved name may
// be kept; under a usable name the window's last save failure shows.
//
// The sheet leaves quietly once the coordinator no longer asks this window for a name (after a
// Save, which may have moved a quit on to the next window); only the user's Cancel or Escape
// cancels the save.
class SaveWindowLayoutSheet final : public SaveNamePanel {
    Q_OBJECT
public:
    static inline const QString titleText = QStringLiteral("Save Window");
    static inline const QString noteText = QStringLiteral(
        "Saved windows stay on disk until you remove them under Manage Saved Windows.");

    SaveWindowLayoutSheet(AppCoordinator &coordinator, const QUuid &windowID,
        const QString &initialName, QWidget *parent = nullptr);

    QUuid windowID() const { return sessionID; }

private:
    void trySave();
    void followCoordinator();

    QUuid sessionID;
};
