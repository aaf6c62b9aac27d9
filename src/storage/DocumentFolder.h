#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>
#include <vector>

struct StoreError {
    enum class Kind { encoding, writing, removing };
    Kind kind = Kind::writing;
    QString message;
};

// The file side of the window document store: one file per window, named by the window's
// UUID and ".json", directly in one folder. Knows nothing of the documents' content.
//
// A file counts as a document when its extension is exactly "json" and the rest of its name
// is UUID text in either letter case. Files named in lower case are found, read and removed
// under the name they have; a write always uses the canonical upper-case name and then removes
// any other spelling of it, so one window never has two files.
class DocumentFolder {
public:
    struct Entry {
        QUuid id;
        QString filePath;
    };

    explicit DocumentFolder(QString path);

    const QString &path() const { return folder; }

    // The canonical file name of a window's document: upper-case UUID text and ".json".
    static QString fileName(const QUuid &id);
    // Strict UUID text: 36 characters, hexadecimal in groups 8-4-4-4-12, either letter case.
    static std::optional<QUuid> parseUuid(QStringView text);
    // The canonical upper-case UUID text.
    static QString uuidText(const QUuid &id);

    // The document files, ordered by file name so that the order is the same at every launch.
    // A folder that cannot be listed gives none.
    std::vector<Entry> list() const;

    // The file holding that window's document, canonical name first; none when there is none.
    std::optional<QString> existingFile(const QUuid &id) const;
    std::optional<QByteArray> read(const QUuid &id) const;
    // A document file's bytes, or why it cannot be read. Only a regular file of at most
    // `maximumDocumentSize` bytes is read, and opening never waits: a FIFO named like a document
    // would otherwise hold the launch until something writes to it.
    static std::expected<QByteArray, QString> readFile(const QString &filePath);

    static constexpr qint64 maximumDocumentSize = 16 * 1024 * 1024;

    // Writes through a temporary file that is moved into place, so the previous file stays
    // whole when writing fails. Does not create the folder.
    std::expected<void, StoreError> write(const QUuid &id, const QByteArray &bytes) const;
    // Removes every file of that window; no file is no error.
    std::expected<void, StoreError> remove(const QUuid &id) const;
    // Removes every file of those windows from one listing of the folder, so that clearing
    // many windows stays linear in the folder's size. A failure does not stop the others; the
    // first one is returned.
    std::expected<void, StoreError> removeAll(const QList<QUuid> &ids) const;

    // Copies every ".json" file of the older folder into this one, under its own name, while
    // this folder holds no ".json" file. Failed copies are skipped; the older folder stays.
    void copyFromOlderFolder(const QString &olderFolder) const;

private:
    std::vector<QString> spellingsOf(const QUuid &id) const;

    QString folder;
};
