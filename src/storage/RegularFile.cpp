/*
 * Opens a path, examines what was opened and reads it into a buffer that grows to at most one byte
 * over the limit. Type and size are asked of the descriptor, not the path, so the file checked is
 * the file read even if the path is replaced meanwhile.
 */
#include "storage/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

ReadError failure(ReadError::Kind kind, const QString &path, const QString &why)
{
    return {kind, QStringLiteral("%1: %2").arg(path, why)};
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::expected<QByteArray, ReadError> read(const QString &path, qint64 maximumSize)
{
    // O_NONBLOCK lets a FIFO open at once without a writer, so the type check below gets to refuse
    // it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return std::unexpected(
            failure(error == ENOENT ? ReadError::Kind::missing : ReadError::Kind::unreadable, path,
                systemReason(error)));
    }
    // Closes the descriptor on each return below, including the error ones.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info{};
    if (::fstat(fd, &info) != 0)
        return std::unexpected(failure(ReadError::Kind::unreadable, path, systemReason(errno)));
    if (!S_ISREG(info.st_mode))
        return std::unexpected(
            failure(ReadError::Kind::notRegular, path, QStringLiteral("not a regular file")));
    const auto tooLarge = [&] {
        return std::unexpected(failure(ReadError::Kind::tooLarge, path,
            QStringLiteral("larger than %1 bytes").arg(maximumSize)));
    };
    if (info.st_size > maximumSize)
        return tooLarge();

    QByteArray bytes;
    // The spare byte lets the end of the file show without growing: 100 bytes go into a buffer of
    // 101, and the next read returns 0.
    bytes.resize(qsizetype(std::min<qint64>(info.st_size, maximumSize)) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maximumSize)
                return tooLarge();
            // A file that reports size 0 but has content starts with 1 byte and grows to 1 * 2 +
            // 4096 = 4098. The cap of maximumSize + 1 means that a buffer full at that size proves
            // the file too large.
            bytes.resize(qsizetype(std::min<qint64>(maximumSize + 1, qint64(filled) * 2 + 4096)));
        }
        const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(failure(ReadError::Kind::unreadable, path, systemReason(errno)));
        }
        if (count == 0)
            break;
        filled += count;
    }
    if (filled > maximumSize)
        return tooLarge();
    bytes.resize(filled);
    return bytes;
}

} // namespace RegularFile
