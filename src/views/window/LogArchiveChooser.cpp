/*
 * A modal file panel that ends with one log archive, be it a file or a folder. Folders are caught
 * both when entered and when accepted, while files go through the base dialog's acceptance first.
 * Either way the name must pass the same check before the path is kept for the caller.
 */
#include "views/window/LogArchiveChooser.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

std::optional<QString> LogArchiveChooser::acceptedArchive(const QString &path)
{
    const QString cleaned = QDir::cleanPath(path);
    const QString name = cleaned.mid(cleaned.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A bare ".logarchive" has its dot at 0 and is refused, just like a name without a dot.
    if (dot <= 0 || name.mid(dot + 1).toLower() != QStringLiteral("logarchive"))
        return std::nullopt;
    return cleaned;
}

LogArchiveChooser::LogArchiveChooser(QWidget *parent, const QString &startFolder)
    : QFileDialog(parent, title, startFolder.isEmpty() ? QDir::homePath() : startFolder)
{
    // The platform's own panel would let no folder be chosen in a file panel.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilter(QStringLiteral("Log archives (*.logarchive)"));
    setLabelText(QFileDialog::Accept, openButtonText);
    // A double-clicked archive folder is entered like any other folder.
    connect(this, &QFileDialog::directoryEntered, this,
        [this](const QString &folder) { takeArchiveFolder(folder); });
}

bool LogArchiveChooser::takeArchiveFolder(const QString &path)
{
    if (chosen || !QFileInfo(path).isDir() || !acceptedArchive(path))
        return false;
    chosen = acceptedArchive(path);
    // QFileDialog's own accept is bypassed because in existing-file mode it would enter the folder
    // instead of closing.
    QDialog::accept();
    return true;
}

void LogArchiveChooser::accept()
{
    const QStringList picked = selectedFiles();
    if (picked.size() == 1 && takeArchiveFolder(picked.front()))
        return;
    const QPointer<LogArchiveChooser> self(this);
    QFileDialog::accept();
    // Handlers run during acceptance may delete the dialog, and the base may return with the panel
    // still open; neither case may store a choice.
    if (!self || result() != QDialog::Accepted)
        return;
    const QStringList files = selectedFiles();
    chosen = files.size() == 1 ? acceptedArchive(files.front()) : std::nullopt;
}

std::optional<QString> LogArchiveChooser::ask(QWidget *parent)
{
    LogArchiveChooser chooser(parent);
    if (chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    return chooser.chosenArchive();
}
