/*
 * Checks the typed name against a cached set of taken names and shows the outcome in the message
 * and the Save button. Typing runs refresh() alone, while a change of the saved layouts runs
 * readSavedNames(), which refills the set first. A subclass has to place the buttons and connect
 * Save.
 */
#include "views/window/SaveNamePanel.h"

#include "shell/AppCoordinator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SaveNamePanel::SaveNamePanel(AppCoordinator &coordinator, int width, const QString &title,
    const QString &note, const QString &initialName, std::optional<QUuid> excluded,
    std::function<std::optional<QString>()> failure, QWidget *parent)
    : SheetPanel(width, 16, title, parent)
    , coordinator(coordinator)
    , field(new QLineEdit(this))
    , message(makeText({}, TextStyle::caption, NamedColor::red))
    , cancel(makeButton(cancelText))
    , save(makeButton(saveText))
    , excluded(excluded)
    , failure(std::move(failure))
{
    column()->addWidget(makeText(note, TextStyle::caption, NamedColor::secondary));
    field->setPlaceholderText(placeholderText);
    // Set before textChanged is connected: takenNames is still empty here, and the first check
    // belongs to readSavedNames() at the end.
    field->setText(initialName);
    column()->addWidget(field);
    column()->addWidget(message);
    setDefaultButton(save);
    setFocusProxy(field);
    field->setFocus();

    connect(cancel, &QPushButton::clicked, this, &SaveNamePanel::cancelByUser);
    connect(field, &QLineEdit::textChanged, this, &SaveNamePanel::refresh);
    connect(&coordinator, &AppCoordinator::savedLayoutsListRevisionChanged, this,
        &SaveNamePanel::readSavedNames);
    readSavedNames();
}

void SaveNamePanel::readSavedNames()
{
    takenNames = coordinator.store().savedLayoutNames(excluded);
    refresh();
}

bool SaveNamePanel::hasProblem() const
{
    return AppCoordinator::saveNameProblem(field->text(), takenNames).has_value();
}

std::optional<QString> SaveNamePanel::validationMessage() const
{
    if (auto problem = AppCoordinator::saveNameProblem(field->text(), takenNames))
        return problem;
    // The callback is asked on each call, so the latest failure shows; an empty callback counts as
    // no failure.
    return failure ? failure() : std::nullopt;
}

void SaveNamePanel::refresh()
{
    const std::optional<QString> shown = validationMessage();
    message->setText(shown.value_or(QString()));
    message->setVisible(shown.has_value());
    // A failure alone leaves Save on, so the user can try again.
    save->setEnabled(!hasProblem());
}
