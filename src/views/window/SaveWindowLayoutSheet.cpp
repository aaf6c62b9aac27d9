#include "views/window/SaveWindowLayoutSheet.h"

#include "shell/AppCoordinator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SaveWindowLayoutSheet::SaveWindowLayoutSheet(
    AppCoordinator &coordinator, const QUuid &windowID, const QString &initialName, QWidget *parent)
    : SheetPanel(420, 16, titleText, parent)
    , coordinator(coordinator)
    , sessionID(windowID)
    , field(new QLineEdit(this))
    , message(makeText({}, TextStyle::caption, NamedColor::red))
    , cancel(makeButton(cancelText))
    , save(makeButton(saveText))
{
    column()->addWidget(makeText(noteText, TextStyle::caption, NamedColor::secondary));
    field->setPlaceholderText(placeholderText);
    field->setText(initialName);
    column()->addWidget(field);
    column()->addWidget(message);
    addTrailingButtons({cancel, save});
    setDefaultButton(save);
    setFocusProxy(field);
    field->setFocus();

    setCancelAction([this] { this->coordinator.cancelSaveWindow(sessionID); });
    connect(cancel, &QPushButton::clicked, this, &SaveWindowLayoutSheet::cancelByUser);
    connect(save, &QPushButton::clicked, this, &SaveWindowLayoutSheet::trySave);
    connect(field, &QLineEdit::textChanged, this, &SaveWindowLayoutSheet::refresh);
    connect(&coordinator, &AppCoordinator::savedLayoutsListRevisionChanged, this,
        &SaveWindowLayoutSheet::readSavedNames);
    connect(&coordinator, &AppCoordinator::saveWindowLayoutSessionIDChanged, this,
        &SaveWindowLayoutSheet::followCoordinator);
    if (WindowViewModel *model = coordinator.open().registeredViewModel(windowID))
        connect(model, &WindowViewModel::saveErrorChanged, this, &SaveWindowLayoutSheet::refresh);
    readSavedNames();
}

void SaveWindowLayoutSheet::readSavedNames()
{
    takenNames = coordinator.store().savedLayoutNames(sessionID);
    refresh();
}

std::optional<QString> SaveWindowLayoutSheet::validationMessage() const
{
    if (auto problem = AppCoordinator::saveNameProblem(field->text(), takenNames))
        return problem;
    if (const WindowViewModel *model = coordinator.open().registeredViewModel(sessionID))
        return model->saveError();
    return std::nullopt;
}

void SaveWindowLayoutSheet::refresh()
{
    const std::optional<QString> shown = validationMessage();
    message->setText(shown.value_or(QString()));
    message->setVisible(shown.has_value());
    // A remembered save failure alone leaves Save on, so the user can try again.
    save->setEnabled(!AppCoordinator::saveNameProblem(field->text(), takenNames));
}

void SaveWindowLayoutSheet::trySave()
{
    if (!save->isEnabled())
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
