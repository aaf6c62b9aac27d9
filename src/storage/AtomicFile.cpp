/*
 * Builds the new content beside the target and swaps it in: write, flush, close, rename, in that
 * order, so the path does not name a half-written file. Failures up to the flush go through one
 * lambda that closes and unlinks. From the close on, the descriptor must not be closed again, so
 * the later branches only unlink.
 */
#include "storage/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

QString systemError(const char *what, int error)
{
    return QStringLiteral("%1: %2").arg(
        QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

namespace AtomicFile {

std::expected<void, QString> write(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    // rename() works only within one file system, hence the target's own folder. mkostemp()
    // replaces the six X's in this array, which then holds the real name.
    QByteArray temporary = QFile::encodeName(target.absolutePath() + QStringLiteral("/.")
        + target.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(systemError("Cannot create a temporary file", errno));

    // The error is passed by value, so errno is captured before close() and unlink() can change
    // it.
    auto fail = [&](const char *what, int error) -> std::expected<void, QString> {
        ::close(fd);
        ::unlink(temporary.constData());
        return std::unexpected(systemError(what, error));
    };

    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail("Cannot write", errno);
        }
        if (written == 0)
            return fail("Cannot write", EIO);
        // A short write is normal: if 4 of 10 bytes are taken, the next round sends 6 from data +
        // 4.
        data += written;
        left -= written;
    }
    if (::fsync(fd) != 0)
        return fail("Cannot flush", errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return std::unexpected(systemError("Cannot close", error));
    }
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return std::unexpected(systemError("Cannot move the file into place", error));
    }
    return {};
}

} // namespace AtomicFile
