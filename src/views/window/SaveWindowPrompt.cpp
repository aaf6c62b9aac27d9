#include "views/window/SaveWindowPrompt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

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
    connect(buttons, &QDialogButtonBox::accepted, this, &SaveWindowPrompt::trySave);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(field, &QLineEdit::textChanged, this, &SaveWindowPrompt::check);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(field);
    layout->addWidget(problemText);
    layout->addWidget(buttons);
    check();
}

QString SaveWindowPrompt::name() const
{
    return field->text().trimmed();
}

void SaveWindowPrompt::check()
{
    const std::optional<QString> problem = request.problem ? request.problem(name()) : std::nullopt;
    // A failed save leaves Save on: the user may try the same name again.
    const std::optional<QString> shown
        = problem ? problem : (request.saveError ? request.saveError() : std::nullopt);
    problemText->setText(shown.value_or(QString()));
    problemText->setVisible(shown.has_value());
    save->setEnabled(!problem);
}

void SaveWindowPrompt::trySave()
{
    if (!request.save) {
        accept();
        return;
    }
    // A save may close the prompt's window (a close that waited for it), and the prompt with it.
    const QPointer<SaveWindowPrompt> self(this);
    const bool saved = request.save(name());
    if (!self)
        return;
    if (saved)
        accept();
    else
        check();
}

std::optional<QString> SaveWindowPrompt::ask(const SaveNameRequest &request)
{
    std::optional<QString> savedName;
    SaveNameRequest asked = request;
    asked.save = [&savedName, save = request.save](const QString &name) {
        if (save && !save(name))
            return false;
        savedName = name;
        return true;
    };
    // On the heap: the window it belongs to may close, and delete it, while it is up.
    const QPointer<SaveWindowPrompt> prompt = new SaveWindowPrompt(std::move(asked));
    prompt->exec();
    delete prompt.data();
    return savedName;
}
