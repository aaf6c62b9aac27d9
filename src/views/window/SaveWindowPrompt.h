#pragma once

#include <QDialog>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// What Save Window… asks of the user: a name for one window, proposed and checked by the
// coordinator.
struct SaveNameRequest {
    QUuid windowID;
    QString proposedName;
    // Why a name cannot be used; none when it can.
    std::function<std::optional<QString>(const QString &name)> problem;
    // Saves the window under a usable name; false when the save failed. Empty: Save only
    // closes the prompt with the name.
    std::function<bool(const QString &name)> save;
    // Why the window's last save failed; none when it did not. Shown while the name is usable.
    std::function<std::optional<QString>()> saveError;
    // The window the prompt belongs to; none when it has no window on screen.
    QWidget *window = nullptr;
};

// The name prompt of Save Window…: the proposed name selected, the reason a typed name cannot be
// used shown under it as the user types, and Save enabled only for a usable name. Save saves the
// window; when that fails the prompt stays up with the failure under the name, so the user can
// try again or cancel.
class SaveWindowPrompt final : public QDialog {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Save Window");
    static inline const QString label = QStringLiteral("Save this window as:");
    static inline const QString saveButtonText = QStringLiteral("Save");

    explicit SaveWindowPrompt(SaveNameRequest request);

    // The name typed, as the coordinator will take it.
    QString name() const;
    QLineEdit *nameField() const { return field; }
    QLabel *problemLabel() const { return problemText; }
    QPushButton *saveButton() const { return save; }
    const SaveNameRequest &nameRequest() const { return request; }

    // Runs the prompt modally: the name the window was saved under, or none when it was
    // cancelled.
    static std::optional<QString> ask(const SaveNameRequest &request);

private:
    void check();
    void trySave();

    SaveNameRequest request;
    QLineEdit *field;
    QLabel *problemText;
    QPushButton *save;
};
