/*
 * Finds, reads, writes and removes files named by UUID, looking at the disk afresh for each lookup
 * instead of keeping an index. list() scans the folder and parses the names; spellingsOf() narrows
 * that to one UUID with the canonical path first, and the single-window operations build on it.
 * Bytes go out through AtomicFile and come in through RegularFile, whose errors are reduced to
 * this class's own. The folder path is the only state.
 */
#include "storage/DocumentFolder.h"

#include "storage/AtomicFile.h"
#include "storage/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

const QDir::Filters everyEntry
    = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

DocumentFolder::DocumentFolder(QString path)
    : folder(std::move(path))
{
}

QString DocumentFolder::uuidText(const QUuid &id)
{
    // QUuid writes lower-case hexadecimal, so the upper-casing here is what defines the canonical
    // spelling that fileName() and write() rely on.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString DocumentFolder::fileName(const QUuid &id)
{
    return uuidText(id) + QStringLiteral(".json");
}

std::optional<QUuid> DocumentFolder::parseUuid(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    // The shape is checked by hand because QUuid::fromString() also accepts a braced form and
    // reports malformed text as a null UUID instead of a failure.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Dashes follow groups of 8, 4, 4 and 4 digits: index 8, then 8 + 1 + 4 = 13, then 18 and
        // 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text.at(i) != u'-' : !isHex(text.at(i)))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

std::vector<DocumentFolder::Entry> DocumentFolder::list() const
{
    std::vector<std::pair<QString, Entry>> named;
    const QDir dir(folder);
    // The empty path needs its own test because QDir takes it to mean the current directory, which
    // exists.
    if (folder.isEmpty() || !dir.exists())
        return {};
    const QFileInfoList infos = dir.entryInfoList(everyEntry, QDir::NoSort);
    for (const QFileInfo &info : infos) {
        // suffix() is the text after the last dot and completeBaseName() all before it, so
        // "<uuid>.old.json" fails the UUID test by its length. A FIFO with a matching name is
        // still listed; readFile() is what refuses it.
        if (info.suffix() != u"json" || info.isDir())
            continue;
        if (const auto id = parseUuid(info.completeBaseName()))
            named.push_back({info.fileName(), Entry{*id, info.filePath()}});
    }
    // QString's operator< compares code units, so an upper-case spelling sorts before the
    // lower-case one. Names are unique within a folder, so there are no ties to settle.
    std::sort(
        named.begin(), named.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Entry> entries;
    entries.reserve(named.size());
    for (auto &item : named)
        entries.push_back(std::move(item.second));
    return entries;
}

std::vector<QString> DocumentFolder::spellingsOf(const QUuid &id) const
{
    std::vector<QString> paths;
    const QString canonical = QDir(folder).filePath(fileName(id));
    if (QFileInfo(canonical).isFile())
        paths.push_back(canonical);
    // The listing finds the canonical file too; comparing paths keeps it from appearing twice.
    for (const Entry &entry : list()) {
        if (entry.id == id && entry.filePath != canonical)
            paths.push_back(entry.filePath);
    }
    return paths;
}

std::optional<QString> DocumentFolder::existingFile(const QUuid &id) const
{
    const QString canonical = QDir(folder).filePath(fileName(id));
    // The usual case is answered by one file check; the folder is scanned only when the canonical
    // name is absent. Among other spellings the first by file name is then chosen.
    if (QFileInfo(canonical).isFile())
        return canonical;
    const auto paths = spellingsOf(id);
    if (paths.empty())
        return std::nullopt;
    return paths.front();
}

std::expected<QByteArray, QString> DocumentFolder::readFile(const QString &filePath)
{
    auto bytes = RegularFile::read(filePath, maximumDocumentSize);
    // Only the message is passed on, so callers cannot tell a missing file from an oversized one
    // by kind.
    if (!bytes)
        return std::unexpected(bytes.error().message);
    return std::move(*bytes);
}

std::optional<QByteArray> DocumentFolder::read(const QUuid &id) const
{
    const auto file = existingFile(id);
    if (!file)
        return std::nullopt;
    // A file that exists but cannot be read gives the same empty result as no file; a caller that
    // needs the reason uses readFile().
    auto bytes = readFile(*file);
    if (!bytes)
        return std::nullopt;
    return std::move(*bytes);
}

std::expected<void, StoreError> DocumentFolder::write(
    const QUuid &id, const QByteArray &bytes) const
{
    const QString canonical = QDir(folder).filePath(fileName(id));
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return std::unexpected(StoreError{StoreError::Kind::writing,
            QStringLiteral("The folder %1 does not exist.").arg(folder)});
    // The new file must be in place before other spellings go: if writing fails, they are still
    // there to be read.
    if (auto written = AtomicFile::write(canonical, bytes); !written)
        return std::unexpected(StoreError{StoreError::Kind::writing, written.error()});
    for (const QString &other : spellingsOf(id)) {
        // After the write, the canonical path is itself among the spellings, so without this test
        // the new file would be deleted.
        if (other != canonical)
            QFile::remove(other);
    }
    return {};
}

std::expected<void, StoreError> DocumentFolder::remove(const QUuid &id) const
{
    for (const QString &path : spellingsOf(id)) {
        QFile file(path);
        // The first failure ends the loop, so spellings after it stay on disk, unlike in
        // removeAll().
        if (!file.remove())
            return std::unexpected(StoreError{StoreError::Kind::removing, file.errorString()});
    }
    return {};
}

std::expected<void, StoreError> DocumentFolder::removeAll(const QList<QUuid> &ids) const
{
    std::expected<void, StoreError> result;
    if (ids.isEmpty())
        return result;
    const QSet<QUuid> wanted(ids.begin(), ids.end());
    for (const Entry &entry : list()) {
        if (!wanted.contains(entry.id))
            continue;
        QFile file(entry.filePath);
        // The order of the operands matters: remove() runs even after an earlier failure, and the
        // test of result then keeps the first error. If files 1 and 3 fail, file 2 is still
        // removed and the error of file 1 is returned.
        if (!file.remove() && result)
            result = std::unexpected(StoreError{StoreError::Kind::removing, file.errorString()});
    }
    return result;
}

void DocumentFolder::copyFromOlderFolder(const QString &olderFolder) const
{
    const QDir older(olderFolder);
    if (!QFileInfo::exists(olderFolder))
        return;
    const QDir current(folder);
    for (const QFileInfo &info : current.entryInfoList(everyEntry)) {
        // One entry with this extension is enough to stop the copy, even a folder or a name that
        // is no UUID.
        if (info.suffix() == u"json")
            return;
    }
    if (!older.exists())
        return;
    for (const QFileInfo &info : older.entryInfoList(everyEntry, QDir::Name)) {
        // Copying reads the file: anything but a regular one might never end.
        if (info.suffix() != u"json" || !info.isFile())
            continue;
        // QFile::copy refuses an existing target: such an item is skipped.
        QFile::copy(info.filePath(), current.filePath(info.fileName()));
    }
}
