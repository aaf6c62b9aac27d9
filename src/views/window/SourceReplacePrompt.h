#pragma once

#include "views/window/SaveNamePanel.h"

#include <QUuid>

class AppCoordinator;

// Asked when the user picks a new source for a window that already has one: keep the current
// configuration as a saved window under a name, or switch without keeping it.
//
// The copy is a new saved window, so its name is checked against every saved window, this one's
// own included. When Save cannot store the copy the coordinator keeps the window and its source
// as they were and says why; the prompt stays and shows it. The prompt leaves when the
// coordinator no longer asks this window.
class SourceReplacePrompt final : public SaveNamePanel {
    Q_OBJECT
public:
    static inline const QString titleText
        = QStringLiteral("Save the current window configuration?");
    static inline const QString noteText
        = QStringLiteral("The saved window keeps this log source. The window then switches to "
                         "the source you chose.");
    static inline const QString dontSaveText = QStringLiteral("Don't Save");

    SourceReplacePrompt(AppCoordinator &coordinator, const QUuid &windowID,
        const QString &initialName, QWidget *parent = nullptr);

    QUuid windowID() const { return sessionID; }
    QPushButton *dontSaveButton() const { return dontSave; }

private:
    void trySave();
    void followCoordinator();

    QUuid sessionID;
    QPushButton *dontSave;
};
