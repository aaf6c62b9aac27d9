#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

// Replaces a file's content atomically: the bytes go to a temporary file in the same folder,
// which is flushed to disk and then renamed over the target. When anything fails the temporary
// file is removed and the previous file is left as it was.
//
// QSaveFile is not used: with Qt 6.4 a write that the kernel cuts short (a full disk, a file
// size limit) can still be committed, replacing a good file with a truncated one.
namespace AtomicFile {

// Fails with a readable message. The folder must exist.
std::expected<void, QString> write(const QString &path, const QByteArray &bytes);

} // namespace AtomicFile
