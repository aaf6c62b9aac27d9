/*
 * Checks that one instance owns a store and later launches hand over to it. A claim tries the lock
 * file next to the store: the winner becomes primary and listens on a local socket, while a later
 * launch reaches it by a name derived from the lock path and asks it to reopen. The primary
 * answers from its event loop, so rival claims run on another thread while the main thread keeps
 * processing events. The remaining tests cover locks left behind, holders that stay silent, junk
 * requests and unusable folders.
 */
#include "shell/SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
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
    // Written on the launch thread and read only after wait(), so it needs no lock of its own.
    std::optional<Claim> result;
    std::atomic<bool> done = false;
    std::unique_ptr<QThread> launch(QThread::create([&] {
        SingleInstanceGuard guard(lockPath);
        result = guard.claim(timeout);
        done = true;
    }));
    launch->start();
    // Keeps the main event loop running so the primary can answer. The limit of 20 seconds is well
    // above the default claim timeout of 5, so a claim that times out still reports its own
    // failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
    launch->wait();
    return result.value_or(std::unexpected(SingleInstanceGuard::Failure{"no answer"}));
}

// A temporary home for one store, removed along with this object. Declare it before any guard that
// uses it, so that the guard releases its lock while the folder still exists.
struct StoreFolder {
    QTemporaryDir dir;
    QString lockPath() const
    {
        // Only the path is computed here; the sessions folder is not created, so tests that plant
        // a lock file make its folder first.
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

    // Two rounds show that the primary goes on listening after it has served a launch.
    for (int launch = 1; launch <= 2; ++launch) {
        const Claim second = claimFromAnotherLaunch(store.lockPath());
        ASSERT_TRUE(second.has_value()) << second.error().message.toStdString();
        EXPECT_EQ(*second, Outcome::handedOver);
        // The second launch may have its answer before the signal is seen here, so the count is
        // waited for and not read at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return reopened.count() == launch; }, 5000));
    }
}

TEST(SingleInstanceGuard, DifferentStoresDoNotMeet)
{
    StoreFolder first, second;
    SingleInstanceGuard a(first.lockPath()), b(second.lockPath());
    // Different server names matter as much as different lock files: with a shared name, a launch
    // for one store could reopen the instance of the other.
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
        // The guard's destructor at the end of this block stands for a normal quit and gives up
        // the lock.
        ASSERT_EQ(ended.claim(), Outcome::primary);
    }
    {
        SingleInstanceGuard next(store.lockPath());
        EXPECT_EQ(next.claim(), Outcome::primary);
    }

    // An instance that crashed: its lock file and socket name are left behind.
    QDir().mkpath(QFileInfo(store.lockPath()).absolutePath());
    // A forked child is used because the lock has to belong to a process that really ends.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The lock object is deliberately leaked and the child leaves through _exit, so no
        // destructor runs and the lock file stays on disk as after a crash.
        auto *lock = new QLockFile(store.lockPath());
        _exit(lock->tryLock(0) ? 0 : 1);
    }
    int status = 0;
    // Waiting for the child makes sure its process is gone before the claim, so the lock can no
    // longer have a live owner.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(store.lockPath()));

    SingleInstanceGuard afterCrash(store.lockPath());
    EXPECT_EQ(afterCrash.claim(), Outcome::primary);
    // Taking over has to include listening: a new launch must reach the instance that replaced the
    // crashed one.
    const Claim handed = claimFromAnotherLaunch(store.lockPath());
    EXPECT_EQ(handed, Outcome::handedOver);
}

TEST(SingleInstanceGuard, HolderThatDoesNotAnswerIsAFailureNotASharedStore)
{
    StoreFolder store;
    QDir().mkpath(QFileInfo(store.lockPath()).absolutePath());
    QLockFile holder(store.lockPath()); // a live holder that never listens
    // Held by this live process, so the claim below cannot treat the lock as abandoned.
    ASSERT_TRUE(holder.tryLock(0));

    // No answer will come, so a short timeout keeps the test quick. The claim must fail and not
    // become primary, or two instances would write to one store.
    const Claim claim = claimFromAnotherLaunch(store.lockPath(), 300ms);
    ASSERT_FALSE(claim.has_value());
    // The user is told which store is busy and which lock file its holder keeps.
    EXPECT_TRUE(claim.error().message.contains(store.dir.filePath("sessions")))
        << claim.error().message.toStdString();
    EXPECT_TRUE(claim.error().message.contains(store.lockPath()));
}

// A lock file that no running process holds has no owner to hand over to, whatever it says: a
// crash or a full disk while it was written leaves it empty or half written.
TEST(SingleInstanceGuard, LockFileWithoutALiveOwnerIsTakenOverWhateverItHolds)
{
    // Names a process that is running, this one, but which holds no lock on the file. It shows
    // that the written record alone does not count as ownership.
    const QByteArray ownRecord = QByteArray::number(qint64(::getpid())) + '\n'
        + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8()
        + '\n';
    // Sized by the compiler: the record starts with a NUL byte, so its length cannot be read.
    static constexpr char garbage[] = "\x00\xff\xfe not a lock record\n";
    const struct {
        const char *what;
        QByteArray content;
    } cases[] = {
        {"empty", {}},
        {"garbage", QByteArray(garbage, sizeof garbage - 1)},
        {"a live process that holds no lock", ownRecord},
    };
    for (const auto &c : cases) {
        StoreFolder store;
        QDir().mkpath(QFileInfo(store.lockPath()).absolutePath());
        QFile planted(store.lockPath());
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write(c.content);
        planted.close();

        SingleInstanceGuard next(store.lockPath());
        const Claim claim = next.claim(2s);
        ASSERT_TRUE(claim.has_value()) << c.what << ": " << claim.error().message.toStdString();
        EXPECT_EQ(*claim, Outcome::primary) << c.what;
        // After the planted content is replaced, the new owner has to be reachable just like one
        // that found no file.
        EXPECT_EQ(claimFromAnotherLaunch(store.lockPath()), Outcome::handedOver) << c.what;
    }
}

TEST(SingleInstanceGuard, OnlyAReopenRequestReopens)
{
    StoreFolder store;
    SingleInstanceGuard running(store.lockPath());
    ASSERT_EQ(running.claim(), Outcome::primary);
    QSignalSpy reopened(&running, &SingleInstanceGuard::reopenRequested);

    // One input is a complete line with the wrong word, the other 200 bytes without a newline, so
    // the instance must also give up on input that never ends a line.
    for (const QByteArray &junk : {QByteArray("quit\n"), QByteArray(200, 'x')}) {
        QLocalSocket socket;
        socket.connectToServer(SingleInstanceGuard::serverNameFor(store.lockPath()));
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(junk);
        socket.flush();
        // The running instance closes the connection without answering.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000));
        // Empty output together with the closed connection shows that junk gets no reply that a
        // launch could take for a handover.
        EXPECT_TRUE(socket.readAll().isEmpty());
    }
    EXPECT_EQ(reopened.count(), 0);
}

TEST(SingleInstanceGuard, StoreThatCannotBeUsedIsAFailureNamingItsFolderAndLockFile)
{
    struct Case {
        const char *what;
        // Spoils `sessions` in `dir`.
        std::function<void(const QTemporaryDir &dir)> spoil;
        bool needsNonRoot = false;
    };
    const Case cases[] = {
        {"a file where the folder goes",
            [](const QTemporaryDir &dir) {
                // Opening for writing creates the file, so a folder of the same name cannot be
                // made in its place.
                QFile blocker(dir.filePath("sessions"));
                ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            }},
        {"a folder where the lock file goes",
            [](const QTemporaryDir &dir) {
                // Makes a directory at the very path of the lock file, so the folder is usable but
                // the lock cannot be created as a file.
                ASSERT_TRUE(QDir(dir.path())
                        .mkpath(QFileInfo(
                            SingleInstanceGuard::lockFilePathForStore(dir.filePath("sessions")))
                                .filePath()));
            }},
        {"a read-only folder",
            [](const QTemporaryDir &dir) {
                ASSERT_TRUE(QDir(dir.path()).mkdir("sessions"));
                // The owner may still list and enter the folder but not create files in it, so
                // taking the lock fails.
                QFile::setPermissions(
                    dir.filePath("sessions"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            },
            true},
    };
    for (const Case &c : cases) {
        if (c.needsNonRoot && ::geteuid() == 0)
            continue; // the superuser writes to read-only folders
        QTemporaryDir dir;
        // An ASSERT inside a spoil function leaves only that function, not this loop.
        c.spoil(dir);
        const QString lockPath
            = SingleInstanceGuard::lockFilePathForStore(dir.filePath("sessions"));
        SingleInstanceGuard guard(lockPath);
        const Claim claim = guard.claim(100ms);
        // Write permission is given back before the assertions, because a failing ASSERT leaves
        // the test at once and the temporary folder could then not be cleaned up.
        QFile::setPermissions(dir.filePath("sessions"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_FALSE(claim.has_value()) << c.what;
        // A failed claim must not leave the guard believing it owns the store.
        EXPECT_FALSE(guard.isPrimary()) << c.what;
        // The message has to name both paths, so that the user can tell which folder or file
        // stands in the way.
        EXPECT_TRUE(claim.error().message.contains(dir.filePath("sessions"))) << c.what;
        EXPECT_TRUE(claim.error().message.contains(lockPath))
            << c.what << ": " << claim.error().message.toStdString();
    }
}

} // namespace
