#pragma once

#include "views/window/SheetPanel.h"

#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

class AppCoordinator;
class QLabel;
class QLineEdit;

// A sheet that names a saved window: a note, the name field, the name's problem (or, without
// one, the last failure) in red under it, and a Save that is off while the name has a problem.
// The saved windows' names are read when the sheet opens and again whenever the coordinator
// reports that the saved windows changed, never per keystroke.
class SaveNamePanel : public SheetPanel {
    Q_OBJECT
public:
    static inline const QString placeholderText = QStringLiteral("Window name");
    static inline const QString cancelText = QStringLiteral("Cancel");
    static inline const QString saveText = QStringLiteral("Save");

    QLineEdit *nameField() const { return field; }
    QLabel *messageLabel() const { return message; }
    QPushButton *cancelButton() const { return cancel; }
    QPushButton *saveButton() const { return save; }

    // What shows under the field: the name's problem, else the failure, if any.
    std::optional<QString> validationMessage() const;

protected:
    // `excluded` is the saved window whose own name the name may keep; `failure` is what shows
    // while the name has no problem.
    SaveNamePanel(AppCoordinator &coordinator, int width, const QString &title, const QString &note,
        const QString &initialName, std::optional<QUuid> excluded,
        std::function<std::optional<QString>()> failure, QWidget *parent);

    void refresh();
    bool hasProblem() const;

    AppCoordinator &coordinator;
    QLineEdit *field;
    QLabel *message;
    QPushButton *cancel;
    QPushButton *save;

private:
    void readSavedNames();

    std::optional<QUuid> excluded;
    std::function<std::optional<QString>()> failure;
    QSet<QString> takenNames;
};
