/*
 * Asks for a name in a modal dialog and lets it be accepted only while the request's own check
 * finds no problem with it. Each edit runs check(), which shows the reason and switches the save
 * button. ask() runs the dialog and returns the name, or none when cancelled.
 */
#include "app/SaveWindowPrompt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The base class is initialised first, so it reads the window before the request is moved from.
SaveWindowPrompt::SaveWindowPrompt(SaveNameRequest givenRequest)
    : QDialog(givenRequest.window)
    , request(std::move(givenRequest))
    , field(new QLineEdit(this))
    , problemText(new QLabel(this))
{
    setWindowTitle(title);
    setWindowModality(request.window ? Qt::WindowModal : Qt::ApplicationModal);
    auto *prompt = new QLabel(label, this);
    field->setText(request.proposedName);
    field->selectAll();
    // The coordinator's reasons are plain sentences; a name may hold anything.
    problemText->setTextFormat(Qt::PlainText);
    problemText->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    save = buttons->addButton(saveButtonText, QDialogButtonBox::AcceptRole);
    save->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(field, &QLineEdit::textChanged, this, &SaveWindowPrompt::check);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(field);
    layout->addWidget(problemText);
    layout->addWidget(buttons);
    // The text was set before textChanged was connected, so the proposed name needs this first
    // check.
    check();
}

QString SaveWindowPrompt::name() const
{
    // Both the check and the result go through here: " Logs " is judged and returned as "Logs".
    return field->text().trimmed();
}

void SaveWindowPrompt::check()
{
    // Without a problem function every name is accepted, even an empty one.
    const std::optional<QString> problem = request.problem ? request.problem(name()) : std::nullopt;
    problemText->setText(problem.value_or(QString()));
    problemText->setVisible(problem.has_value());
    save->setEnabled(!problem);
}

std::optional<QString> SaveWindowPrompt::ask(const SaveNameRequest &request)
{
    SaveWindowPrompt prompt(request);
    if (prompt.exec() != QDialog::Accepted)
        return std::nullopt;
    return prompt.name();
}
