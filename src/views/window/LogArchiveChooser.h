#pragma once

#include <QFileDialog>
#include <QString>

#include <optional>

// The open panel of Open Log Source…'s archive choice. A log archive of our tool is either one
// file (as `quillmere-log collect` writes it) or a folder, named with the extension
// ".logarchive"; the panel offers both and gives nothing else. An archive folder is taken as
// the archive when it is opened or entered, never browsed into.
class LogArchiveChooser final : public QFileDialog {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Open Log Archive");
    static inline const QString openButtonText = QStringLiteral("Open");

    // What a chosen path gives: the path (cleaned) when its last name ends in ".logarchive", in
    // any letter case; none for any other path.
    static std::optional<QString> acceptedArchive(const QString &path);

    explicit LogArchiveChooser(QWidget *parent = nullptr, const QString &startFolder = QString());

    // The archive chosen; none until one is, and after Cancel.
    const std::optional<QString> &chosenArchive() const { return chosen; }

    // Runs the panel modally: the chosen archive's path, or none.
    static std::optional<QString> ask(QWidget *parent = nullptr);

    void accept() override;

private:
    // Takes an archive folder the panel would otherwise browse into.
    bool takeArchiveFolder(const QString &path);

    std::optional<QString> chosen;
};
