/*
 * Tests how launches that use the same store settle who runs. The first guard to claim takes a
 * lock file and listens on a local socket named after the lock path; a later claim finds the lock
 * held, hands over through that socket and makes the first guard emit reopenRequested. The answer
 * comes from the running guard's event loop, so the tests keep the main loop turning while a
 * second launch claims from another thread. The remaining tests cover locks left behind, holders
 * that stay silent, foreign messages and paths that cannot hold a lock.
 */
#include "app/SingleInstanceGuard.h"

#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using namespace std::chrono_literals;
using Outcome = SingleInstanceGuard::Outcome;
using Claim = std::expected<Outcome, SingleInstanceGuard::Failure>;

// A second launch, as its own guard on its own thread, so that the running instance on the main
// thread can answer it from the event loop.
Claim claimFromAnotherLaunch(const QString &lockPath, std::chrono::milliseconds timeout = 5s)
{
    std::optional<Claim> result;
    // Set after result is written, so the main thread can poll it without touching the optional
    // while the other thread fills it.
    std::atomic<bool> done = false;
    std::unique_ptr<QThread> launch(QThread::create([&] {
        SingleInstanceGuard guard(lockPath);
        result = guard.claim(timeout);
        done = true;
    }));
    launch->start();
    // qWaitFor runs the main event loop while it waits. Blocking in wait() straight away would
    // keep the running guard from answering, and the claim could only time out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
    launch->wait();
    return result.value_or(std::unexpected(SingleInstanceGuard::Failure{"no answer"}));
}

// Gives a test its own temporary folder, and with it a lock path and server name that no other
// test shares.
struct StoreFolder {
    QTemporaryDir dir;
    QString lockPath() const
    {
        return SingleInstanceGuard::lockFilePathForStore(dir.filePath("sessions"));
    }
};

TEST(SingleInstanceGuard, SecondLaunchHandsOverAndTheFirstReopens)
{
    StoreFolder store;
    SingleInstanceGuard running(store.lockPath());
    QSignalSpy reopened(&running, &SingleInstanceGuard::reopenRequested);
    ASSERT_EQ(running.claim(), Outcome::primary);
    EXPECT_TRUE(running.isPrimary());
    EXPECT_TRUE(QFile::exists(store.lockPath()));

    // Two rounds show that the running guard goes on listening after its first hand-over.
    for (int launch = 1; launch <= 2; ++launch) {
        const Claim second = claimFromAnotherLaunch(store.lockPath());
        ASSERT_TRUE(second.has_value()) << second.error().message.toStdString();
        EXPECT_EQ(*second, Outcome::handedOver);
        // The second launch may return before the main thread has delivered the signal, so the
        // count is waited for; it must reach 1, then 2.
        EXPECT_TRUE(QTest::qWaitFor([&] { return reopened.count() == launch; }, 5000));
    }
}

TEST(SingleInstanceGuard, DifferentStoresDoNotMeet)
{
    StoreFolder first, second;
    SingleInstanceGuard a(first.lockPath()), b(second.lockPath());
    // The server name is derived from the lock path; equal names would let one store's launch
    // reach the other store's instance.
    EXPECT_NE(SingleInstanceGuard::serverNameFor(first.lockPath()),
              SingleInstanceGuard::serverNameFor(second.lockPath()));
    EXPECT_EQ(a.claim(), Outcome::primary);
    EXPECT_EQ(b.claim(), Outcome::primary);
}

TEST(SingleInstanceGuard, LockOfAnEndedInstanceIsTakenOver)
{
    StoreFolder store;
    {
        // An instance that quit normally.
        SingleInstanceGuard ended(store.lockPath());
        ASSERT_EQ(ended.claim(), Outcome::primary);
    }
    {
        // The earlier guard has left its scope, so its destructor must have released the lock by
        // now.
        SingleInstanceGuard next(store.lockPath());
        EXPECT_EQ(next.claim(), Outcome::primary);
    }

    // An instance that crashed: its lock file and socket name are left behind.
    QDir().mkpath(QFileInfo(store.lockPath()).absolutePath());
    // A real child process is needed, because a lock left behind is recognised by the process id
    // of its owner no longer being alive.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Allocated and not deleted, and _exit() runs no destructors, so the lock file outlives
        // the child that made it.
        auto *lock = new QLockFile(store.lockPath());
        _exit(lock->tryLock(0) ? 0 : 1);
    }
    int status = 0;
    // Besides fetching the status, waitpid() reaps the child; until then its process id would
    // still exist and the lock could look held.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(store.lockPath()));

    SingleInstanceGuard afterCrash(store.lockPath());
    EXPECT_EQ(afterCrash.claim(), Outcome::primary);
    // Taking over the lock is not enough: the new instance must also be reachable for the next
    // launch.
    const Claim handed = claimFromAnotherLaunch(store.lockPath());
    EXPECT_EQ(handed, Outcome::handedOver);
}

TEST(SingleInstanceGuard, HolderThatDoesNotAnswerIsAFailureNotASharedStore)
{
    StoreFolder store;
    QDir().mkpath(QFileInfo(store.lockPath()).absolutePath());
    QLockFile holder(store.lockPath()); // a live holder that never listens
    ASSERT_TRUE(holder.tryLock(0));

    // The short timeout bounds the wait, since nobody listens on the server name. The claim must
    // end in a failure with a message, neither as primary nor as handed over.
    const Claim claim = claimFromAnotherLaunch(store.lockPath(), 300ms);
    ASSERT_FALSE(claim.has_value());
    EXPECT_FALSE(claim.error().message.isEmpty());
}

TEST(SingleInstanceGuard, OnlyAReopenRequestReopens)
{
    StoreFolder store;
    SingleInstanceGuard running(store.lockPath());
    ASSERT_EQ(running.claim(), Outcome::primary);
    QSignalSpy reopened(&running, &SingleInstanceGuard::reopenRequested);

    // One message is a complete line with the wrong word, the other is 200 bytes without a line
    // end, so both a wrong request and an endless one are covered.
    for (const QByteArray &junk : {QByteArray("quit\n"), QByteArray(200, 'x')}) {
        QLocalSocket socket;
        socket.connectToServer(SingleInstanceGuard::serverNameFor(store.lockPath()));
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(junk);
        socket.flush();
        // The running instance closes the connection without answering.
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; },
                                    5000));
        EXPECT_TRUE(socket.readAll().isEmpty());
    }
    EXPECT_EQ(reopened.count(), 0);
}

TEST(SingleInstanceGuard, UnusableLockLocationIsAFailure)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // "file" is a regular file, so no folder can be made beneath it and the lock cannot be
    // created, whatever the user's permissions.
    SingleInstanceGuard guard(dir.filePath("file/sessions/lock"));
    const Claim claim = guard.claim(100ms);
    ASSERT_FALSE(claim.has_value());
    EXPECT_FALSE(guard.isPrimary());
}

} // namespace
