#pragma once

#include "views/window/SheetPanel.h"

#include <QSet>
#include <QUuid>

#include <optional>

class AppCoordinator;
class QLabel;
class QLineEdit;

// Asked when the user picks a new source for a window that already has one: keep the current
// configuration as a saved window under a name, or switch without keeping it.
//
// The copy is a new saved window, so its name is checked against every saved window, this one's
// own included; those names are read when the prompt opens and whenever the coordinator reports
// that the saved windows changed. When Save cannot store the copy the coordinator keeps the
// window and its source as they were and says why; the prompt stays and shows it. The prompt
// leaves when the coordinator no longer asks this window.
class SourceReplacePrompt final : public SheetPanel {
    Q_OBJECT
public:
    static inline const QString titleText
        = QStringLiteral("Save the current window configuration?");
    static inline const QString noteText = QStringLiteral(
        "The saved window keeps this log source. The window then switches to the source you "
        "chose.");
    static inline const QString placeholderText = QStringLiteral("Window name");
    static inline const QString cancelText = QStringLiteral("Cancel");
    static inline const QString dontSaveText = QStringLiteral("Don't Save");
    static inline const QString saveText = QStringLiteral("Save");

    SourceReplacePrompt(AppCoordinator &coordinator, const QUuid &windowID,
        const QString &initialName, QWidget *parent = nullptr);

    QUuid windowID() const { return sessionID; }
    QLineEdit *nameField() const { return field; }
    QLabel *messageLabel() const { return message; }
    QPushButton *cancelButton() const { return cancel; }
    QPushButton *dontSaveButton() const { return dontSave; }
    QPushButton *saveButton() const { return save; }

    // The name's problem, else why the last Save did not go ahead.
    std::optional<QString> validationMessage() const;

private:
    void readSavedNames();
    void refresh();
    void trySave();
    void followCoordinator();

    AppCoordinator &coordinator;
    QUuid sessionID;
    QSet<QString> takenNames;
    QLineEdit *field;
    QLabel *message;
    QPushButton *cancel;
    QPushButton *dontSave;
    QPushButton *save;
};
