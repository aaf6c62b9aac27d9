#include "views/window/SourceReplacePrompt.h"

#include "shell/AppCoordinator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SourceReplacePrompt::SourceReplacePrompt(
    AppCoordinator &coordinator, const QUuid &windowID, const QString &initialName, QWidget *parent)
    : SheetPanel(440, 16, titleText, parent)
    , coordinator(coordinator)
    , sessionID(windowID)
    , field(new QLineEdit(this))
    , message(makeText({}, TextStyle::caption, NamedColor::red))
    , cancel(makeButton(cancelText))
    , dontSave(makeButton(dontSaveText))
    , save(makeButton(saveText))
{
    column()->addWidget(makeText(noteText, TextStyle::caption, NamedColor::secondary));
    field->setPlaceholderText(placeholderText);
    field->setText(initialName);
    column()->addWidget(field);
    column()->addWidget(message);
    addTrailingButtons({cancel, dontSave, save});
    setDefaultButton(save);
    setFocusProxy(field);
    field->setFocus();

    // Nothing pending and no prompt: the source picker beneath stays as it was.
    setCancelAction([this] {
        this->coordinator.setPendingWindowSource(std::nullopt);
        this->coordinator.setSourceReplacePromptSessionID(std::nullopt);
    });
    connect(cancel, &QPushButton::clicked, this, &SourceReplacePrompt::cancelByUser);
    connect(dontSave, &QPushButton::clicked, this,
        [this] { this->coordinator.replaceSourceInCurrentWindow(); });
    connect(save, &QPushButton::clicked, this, &SourceReplacePrompt::trySave);
    connect(field, &QLineEdit::textChanged, this, &SourceReplacePrompt::refresh);
    connect(&coordinator, &AppCoordinator::savedLayoutsListRevisionChanged, this,
        &SourceReplacePrompt::readSavedNames);
    connect(&coordinator, &AppCoordinator::sourceReplacePromptErrorChanged, this,
        &SourceReplacePrompt::refresh);
    connect(&coordinator, &AppCoordinator::sourceReplacePromptSessionIDChanged, this,
        &SourceReplacePrompt::followCoordinator);
    readSavedNames();
}

void SourceReplacePrompt::readSavedNames()
{
    takenNames = coordinator.store().savedLayoutNames();
    refresh();
}

std::optional<QString> SourceReplacePrompt::validationMessage() const
{
    if (auto problem = AppCoordinator::saveNameProblem(field->text(), takenNames))
        return problem;
    return coordinator.sourceReplacePromptError();
}

void SourceReplacePrompt::refresh()
{
    const std::optional<QString> shown = validationMessage();
    message->setText(shown.value_or(QString()));
    message->setVisible(shown.has_value());
    save->setEnabled(!AppCoordinator::saveNameProblem(field->text(), takenNames));
}

void SourceReplacePrompt::trySave()
{
    if (!save->isEnabled())
        return;
    coordinator.saveCurrentThenReplaceSource(field->text());
}

void SourceReplacePrompt::followCoordinator()
{
    if (coordinator.sourceReplacePromptSessionID() != sessionID)
        dismissQuietly();
}
