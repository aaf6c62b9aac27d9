#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

// Reads whole files that the application keeps or is pointed to (window documents, the defaults
// file, a local update feed) without trusting what is found at the path: only a regular file (a
// link to one counts) is read, opening never waits (a FIFO would wait for a writer), and
// nothing larger than the limit is read (a file that grows while it is read stops at it).
namespace RegularFile {

struct ReadError {
    enum class Kind { missing, notRegular, tooLarge, unreadable };
    Kind kind = Kind::unreadable;
    QString message;
};

std::expected<QByteArray, ReadError> read(const QString &path, qint64 maximumSize);

} // namespace RegularFile
