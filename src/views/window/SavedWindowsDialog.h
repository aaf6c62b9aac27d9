#pragma once

#include "shell/ShellMenuTexts.h"

#include <QDialog>
#include <QUuid>

#include <functional>
#include <vector>

class QListWidget;
class QPushButton;

// Manage Saved Windows: every saved window by name, to open one or delete it.
class SavedWindowsDialog final : public QDialog {
    Q_OBJECT
public:
    // What the dialog does; each is a call into the application coordinator.
    struct Actions {
        // The saved windows by name; read again after every deletion.
        std::function<std::vector<SavedWindowMenuEntry>()> savedWindows;
        std::function<void(const QUuid &)> open;
        std::function<void(const QUuid &)> remove;
    };

    static inline const QString title = QStringLiteral("Saved Windows");
    // The same words as the File menu's empty list.
    static inline const QString &noSavedWindowsText = ShellMenuTexts::noSavedWindows;
    static inline const QString openButtonText = QStringLiteral("Open");
    static inline const QString deleteButtonText = QStringLiteral("Delete");

    explicit SavedWindowsDialog(Actions actions, QWidget *parent = nullptr);

    QListWidget *list() const { return names; }
    QPushButton *openButton() const { return openChosen; }
    QPushButton *deleteButton() const { return deleteChosen; }
    const Actions &dialogActions() const { return actions; }

    // Runs the dialog modally until it is closed or a window is opened from it.
    static void run(Actions actions, QWidget *parent);

private:
    void refill();
    void chosenChanged();
    std::optional<QUuid> chosen() const;
    void openSelected();
    void deleteSelected();

    Actions actions;
    QListWidget *names;
    QPushButton *openChosen;
    QPushButton *deleteChosen;
};
