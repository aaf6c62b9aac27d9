#include "shell/SingleInstanceGuard.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTemporaryFile>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {
const QByteArray reopenRequest = "reopen\n";
const QByteArray acknowledgement = "ok\n";
constexpr qint64 maximumRequestSize = 64;
constexpr int retryPauseMilliseconds = 50;

// Asks the running instance to reopen; true once it has acknowledged the request.
bool handOver(const QString &serverName, QDeadlineTimer deadline)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(reopenRequest);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray reply;
    while (!reply.contains('\n') && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        reply += socket.read(maximumRequestSize);
    }
    return reply == acknowledgement;
}

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

// Runs `use` with the lock file, locked, when no running process holds it. An owner keeps its
// lock file locked (flock) for as long as it runs, so a lock file that can be locked here has no
// live owner, whatever it holds: it may be empty or garbage after a crash or a full disk while
// it was written, which the lock's own staleness check cannot read.
template <typename Use> void withUnownedLockFile(const QByteArray &path, Use use)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened{};
    struct stat named{};
    // Still the file of that name: a new owner's file may have taken its place meanwhile.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::lstat(path.constData(), &named) == 0 && named.st_dev == opened.st_dev
        && named.st_ino == opened.st_ino)
        use(FileIdentity{opened.st_dev, opened.st_ino});
    ::close(fd);
}

std::optional<FileIdentity> unownedLockFile(const QByteArray &path)
{
    std::optional<FileIdentity> found;
    withUnownedLockFile(path, [&](FileIdentity identity) { found = identity; });
    return found;
}

// Removes the lock file if it is still that unowned file: 0, or the reason it could not go.
int removeUnownedLockFile(const QByteArray &path, FileIdentity expected)
{
    int result = ESTALE;
    withUnownedLockFile(path, [&](FileIdentity identity) {
        if (identity == expected)
            result = ::unlink(path.constData()) == 0 ? 0 : errno;
    });
    return result;
}

bool isNonRegularFile(const QByteArray &path)
{
    struct stat info{};
    return ::lstat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode);
}

// Why no file can be made in `folder`, as the file system says it.
QString whyFolderRefusesFiles(const QString &folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".quillmere-probe-XXXXXX")));
    if (!probe.open())
        return probe.errorString();
    if (probe.write("x", 1) != 1 || !probe.flush())
        return probe.errorString();
    return QStringLiteral("the file system refused it");
}
} // namespace

SingleInstanceGuard::SingleInstanceGuard(QString lockFilePath, QObject *parent)
    : QObject(parent)
    , lockPath(QDir::cleanPath(QFileInfo(lockFilePath).absoluteFilePath()))
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (server)
        server->close();
    if (lock)
        lock->unlock();
}

QString SingleInstanceGuard::lockFilePathForStore(const QString &sessionsFolder)
{
    return QDir(sessionsFolder).filePath(QStringLiteral(".quillmere-instance.lock"));
}

QString SingleInstanceGuard::serverNameFor(const QString &lockFilePath)
{
    const QByteArray digest = QCryptographicHash::hash(
        QDir::cleanPath(QFileInfo(lockFilePath).absoluteFilePath()).toUtf8(),
        QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(24);
    return QStringLiteral("quillmere-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

std::expected<SingleInstanceGuard::Outcome, SingleInstanceGuard::Failure>
SingleInstanceGuard::claim(std::chrono::milliseconds timeout)
{
    if (server)
        return Outcome::primary;
    const QString folder = QFileInfo(lockPath).absolutePath();
    if (!QDir().mkpath(folder)) {
        return std::unexpected(
            Failure{QStringLiteral("Could not create the store folder %1 for the lock file %2.")
                    .arg(folder, lockPath)});
    }

    lock = std::make_unique<QLockFile>(lockPath);
    // The lock is held for as long as the application runs; only a dead holder makes it stale.
    lock->setStaleLockTime(0);
    const QString serverName = serverNameFor(lockPath);
    const QByteArray nativePath = QFile::encodeName(lockPath);
    // A lock file seen without a live owner on the previous look.
    std::optional<FileIdentity> unowned;
    bool lookedAfterDeadline = false;
    QDeadlineTimer deadline(timeout);
    for (;;) {
        if (lock->tryLock(0))
            return listen();
        if (lock->error() != QLockFile::LockFailedError) {
            return std::unexpected(Failure{
                QStringLiteral("Could not take the lock file %1 in the store folder %2: %3.")
                    .arg(lockPath, folder, whyFolderRefusesFiles(folder))});
        }
        if (isNonRegularFile(nativePath)) {
            return std::unexpected(
                Failure{QStringLiteral("Could not take the lock file %1 in the store folder %2: "
                                       "something other than a file is in its place.")
                        .arg(lockPath, folder)});
        }
        if (handOver(serverName, deadline))
            return Outcome::handedOver;
        // A launch that has just made its lock file locks it a moment later, so a lock file
        // counts as abandoned only when it is the same unowned file one pause later.
        const std::optional<FileIdentity> seen = unownedLockFile(nativePath);
        if (seen && seen == unowned) {
            const int removal = removeUnownedLockFile(nativePath, *seen);
            if (removal != 0 && removal != ESTALE) {
                return std::unexpected(Failure{
                    QStringLiteral("Could not remove the abandoned lock file %1 in the store "
                                   "folder %2: %3.")
                        .arg(lockPath, folder, QString::fromLocal8Bit(::strerror(removal)))});
            }
            unowned.reset();
            continue;
        }
        unowned = seen;
        // One more look after the deadline when the first one found an abandoned file.
        if (deadline.hasExpired() && (!unowned || lookedAfterDeadline))
            break;
        lookedAfterDeadline = deadline.hasExpired();
        // The holder may have taken the lock and not be listening yet, or may just have ended.
        QThread::msleep(retryPauseMilliseconds);
    }
    return std::unexpected(Failure{
        QStringLiteral("Another Quillmere is using the store folder %1 but does not answer. "
                       "End it (it holds the lock file %2) and start Quillmere again.")
            .arg(folder, lockPath)});
}

std::expected<SingleInstanceGuard::Outcome, SingleInstanceGuard::Failure>
SingleInstanceGuard::listen()
{
    const QString serverName = serverNameFor(lockPath);
    // We hold the lock, so a socket of that name can only be left over from a process that ended.
    QLocalServer::removeServer(serverName);
    auto *listening = new QLocalServer(this);
    listening->setSocketOptions(QLocalServer::UserAccessOption);
    if (!listening->listen(serverName)) {
        const QString reason = listening->errorString();
        delete listening;
        lock->unlock();
        return std::unexpected(
            Failure{QStringLiteral("Could not listen for other launches: %1").arg(reason)});
    }
    server = listening;
    connect(server, &QLocalServer::newConnection, this, &SingleInstanceGuard::acceptConnections);
    return Outcome::primary;
}

void SingleInstanceGuard::acceptConnections()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
            *received += socket->read(maximumRequestSize - received->size());
            if (!received->contains('\n')) {
                if (received->size() >= maximumRequestSize)
                    socket->abort();
                return;
            }
            const bool reopen = *received == reopenRequest;
            received->clear();
            if (!reopen) {
                socket->abort();
                return;
            }
            // Answer first, so that the other launch can exit while this one reopens.
            socket->write(acknowledgement);
            socket->flush();
            socket->disconnectFromServer();
            emit reopenRequested();
        });
    }
}
