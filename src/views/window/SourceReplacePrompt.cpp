/*
 * Puts three choices before the user and turns each into calls on the coordinator, which holds the
 * pending source, the ID of the window being asked and the error shown. No button closes the
 * prompt itself: it goes when followCoordinator finds that the coordinator's ID is no longer its
 * own.
 */
#include "views/window/SourceReplacePrompt.h"

#include "shell/AppCoordinator.h"

#include <QLineEdit>
#include <QPushButton>

SourceReplacePrompt::SourceReplacePrompt(
    AppCoordinator &coordinator, const QUuid &windowID, const QString &initialName, QWidget *parent)
    : SaveNamePanel(
          coordinator, 440, titleText, noteText, initialName, std::nullopt,
          [&coordinator] { return coordinator.sourceReplacePromptError(); }, parent)
    , sessionID(windowID)
    , dontSave(makeButton(dontSaveText))
{
    addTrailingButtons({cancel, dontSave, save});
    // Nothing pending and no prompt: the source picker beneath stays as it was.
    setCancelAction([this] {
        this->coordinator.setPendingWindowSource(std::nullopt);
        this->coordinator.setSourceReplacePromptSessionID(std::nullopt);
    });
    connect(dontSave, &QPushButton::clicked, this,
        [this] { this->coordinator.replaceSourceInCurrentWindow(); });
    connect(save, &QPushButton::clicked, this, &SourceReplacePrompt::trySave);
    connect(&coordinator, &AppCoordinator::sourceReplacePromptErrorChanged, this,
        &SourceReplacePrompt::refresh);
    connect(&coordinator, &AppCoordinator::sourceReplacePromptSessionIDChanged, this,
        &SourceReplacePrompt::followCoordinator);
}

void SourceReplacePrompt::trySave()
{
    // A name with a problem never reaches the coordinator, so nothing is stored and the prompt
    // stays open.
    if (!hasProblem())
        coordinator.saveCurrentThenReplaceSource(field->text());
}

void SourceReplacePrompt::followCoordinator()
{
    // A cleared ID differs from this window's just as another window's does, so both dismiss the
    // prompt.
    if (coordinator.sourceReplacePromptSessionID() != sessionID)
        dismissQuietly();
}
