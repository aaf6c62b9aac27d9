#pragma once

#include "views/window/SheetPanel.h"

#include <QSet>
#include <QUuid>

#include <optional>

class AppCoordinator;
class QLabel;
class QLineEdit;

// Save Window: names a window and makes it a saved window. It serves the File menu's "Save
// Window…" and the save branch of the close and quit prompts.
//
// The names of the other saved windows are read when the sheet opens and again whenever the
// coordinator reports that the saved windows changed, never per keystroke. The sheet leaves
// quietly once the coordinator no longer asks this window for a name (after a Save, which may
// have moved a quit on to the next window); only the user's Cancel or Escape cancels the save.
class SaveWindowLayoutSheet final : public SheetPanel {
    Q_OBJECT
public:
    static inline const QString titleText = QStringLiteral("Save Window");
    static inline const QString noteText = QStringLiteral(
        "Saved windows stay on disk until you remove them under Manage Saved Windows.");
    static inline const QString placeholderText = QStringLiteral("Window name");
    static inline const QString cancelText = QStringLiteral("Cancel");
    static inline const QString saveText = QStringLiteral("Save");

    SaveWindowLayoutSheet(AppCoordinator &coordinator, const QUuid &windowID,
        const QString &initialName, QWidget *parent = nullptr);

    QUuid windowID() const { return sessionID; }
    QLineEdit *nameField() const { return field; }
    QLabel *messageLabel() const { return message; }
    QPushButton *cancelButton() const { return cancel; }
    QPushButton *saveButton() const { return save; }

    // What shows under the field: the name's problem, else the window's last save failure.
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
    QPushButton *save;
};
