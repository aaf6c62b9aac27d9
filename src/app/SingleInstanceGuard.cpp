/*
 * Lets one process per lock file run as the primary and turns later launches into a request to it.
 * claim() tries the lock: the winner goes on to listen() on a local socket, a loser sends a reopen
 * request and waits for the acknowledgement. Both derive the socket name from the lock path, so
 * they meet without exchanging anything else. In the primary, each valid request ends in the
 * reopenRequested signal.
 */
#include "app/SingleInstanceGuard.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <unistd.h>

namespace {
const QByteArray reopenRequest = "reopen\n";
const QByteArray acknowledgement = "ok\n";
constexpr qint64 maximumRequestSize = 64;
constexpr int retryPauseMilliseconds = 50;

// Asks the running instance to reopen; true once it has acknowledged the request.
bool handOver(const QString &serverName, QDeadlineTimer deadline)
{
    // The blocking wait calls need no running event loop. Each gets only the time left, since the
    // deadline is a fixed end point shared by all steps and retries.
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
    // A missing, partial or different reply counts as a failure, and claim() may try again.
    return reply == acknowledgement;
}
} // namespace

SingleInstanceGuard::SingleInstanceGuard(QString lockFilePath, QObject *parent)
    : QObject(parent), lockPath(QDir::cleanPath(QFileInfo(lockFilePath).absoluteFilePath()))
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    // The socket is closed before the lock is released. In the other order a new primary could
    // already be listening under the same name when this close removes the socket file.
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
    // The path is normalised first, so a relative and an absolute spelling give the same name. 24
    // hex digits are 12 bytes of the hash, which keeps the name short however long the path is;
    // the user ID keeps users apart.
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(QFileInfo(lockFilePath).absoluteFilePath()).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(24);
    return QStringLiteral("quillmere-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

std::expected<SingleInstanceGuard::Outcome, SingleInstanceGuard::Failure>
SingleInstanceGuard::claim(std::chrono::milliseconds timeout)
{
    // The server is set only after listening succeeded, so a repeated claim by the primary ends
    // here.
    if (server)
        return Outcome::primary;
    if (!QDir().mkpath(QFileInfo(lockPath).absolutePath()))
        return std::unexpected(Failure{QStringLiteral("Could not create the folder of %1.").arg(lockPath)});

    lock = std::make_unique<QLockFile>(lockPath);
    // The lock is held for as long as the application runs; only a dead holder makes it stale.
    lock->setStaleLockTime(0);
    const QString serverName = serverNameFor(lockPath);
    QDeadlineTimer deadline(timeout);
    for (;;) {
        // The lock is tried first in each round, without waiting, so this launch takes over as
        // soon as the holder has ended.
        if (lock->tryLock(0))
            return listen();
        // Errors other than a held lock, such as missing permission, end the claim without
        // retries.
        if (lock->error() != QLockFile::LockFailedError) {
            return std::unexpected(
                Failure{QStringLiteral("Could not take the lock file %1.").arg(lockPath)});
        }
        if (handOver(serverName, deadline))
            return Outcome::handedOver;
        // Tested after the attempts, so even a zero timeout gets one try at the lock and one at
        // the hand-over.
        if (deadline.hasExpired())
            break;
        // The holder may have taken the lock and not be listening yet, or may just have ended.
        QThread::msleep(retryPauseMilliseconds);
    }
    return std::unexpected(
        Failure{QStringLiteral("Another Quillmere is using this store but does not answer.")});
}

std::expected<SingleInstanceGuard::Outcome, SingleInstanceGuard::Failure> SingleInstanceGuard::listen()
{
    const QString serverName = serverNameFor(lockPath);
    // We hold the lock, so a socket of that name can only be left over from a process that ended.
    QLocalServer::removeServer(serverName);
    auto *listening = new QLocalServer(this);
    // Must be set before listening; it limits the socket to the current user.
    listening->setSocketOptions(QLocalServer::UserAccessOption);
    if (!listening->listen(serverName)) {
        const QString reason = listening->errorString();
        delete listening;
        // Releasing the lock lets another launch become primary instead of waiting for a holder
        // that never answers.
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
    // One signal may stand for several waiting connections, so they are taken until none is left.
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A request may arrive in pieces, such as "reo" and then "pen\n", so each connection
        // collects its own bytes.
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
            *received += socket->read(maximumRequestSize - received->size());
            if (!received->contains('\n')) {
                // The read above never takes the buffer past 64 bytes; a full buffer without a
                // line end is no request, and the connection is dropped.
                if (received->size() >= maximumRequestSize)
                    socket->abort();
                return;
            }
            // The whole buffer must match, so extra bytes after the line end also cause a refusal.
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
