/*
 * Runs the built program as a separate process and judges it by how it exits and by the files it
 * leaves behind. The fixture points the XDG data, config and runtime folders into a temporary
 * directory, so launches within one test share state and separate tests do not. A test starts the
 * process, polls the session folder until the lock file and a document are there, and then sends a
 * signal. Signalling has to wait for that point, because an earlier signal could reach a process
 * that does not catch it yet.
 */
#include "support/FifoTrap.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// The built application run as a user would, against its own data and config folders.
class ApplicationProcess : public testing::Test {
protected:
    void SetUp() override
    {
        program = QStringLiteral(QUILLMERE_BINARY_DIR "/bin/quillmere");
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so a build without
        // the application reports skips rather than failures.
        if (!QFile::exists(program))
            GTEST_SKIP() << "the application is not built";
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath(QStringLiteral("run"));
        // The XDG base directory rules want the runtime folder accessible to its owner alone,
        // hence mode 0700.
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(
            QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        environment.remove(QStringLiteral("XCTestConfigurationFilePath"));
    }

    // Returns void because ASSERT_ macros need that. A failed start ends this helper, not the
    // calling test.
    void start(QProcess &process)
    {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, {});
        ASSERT_TRUE(process.waitForStarted());
    }

    QString sessionsFolder() const
    {
        return home.filePath(QStringLiteral("data/co.brindlework.quillmere/sessions"));
    }

    // The instance lock is taken once the signals are caught; the window is up once its
    // document is there.
    bool launched() const
    {
        return QFile::exists(sessionsFolder() + QStringLiteral("/.quillmere-instance.lock"))
            && !documents().isEmpty();
    }

    QList<QJsonObject> documents() const
    {
        QList<QJsonObject> found;
        const QDir folder(sessionsFolder());
        // QDir::Files without QDir::System leaves FIFOs out of the listing. The FIFO test depends
        // on this: opening its planted document here would block or spring the trap from the
        // test's own side.
        for (const QString &name : folder.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            // A file that is not valid JSON still adds an empty object, so the size of the result
            // is the number of files that could be opened.
            if (file.open(QIODevice::ReadOnly))
                found.append(QJsonDocument::fromJson(file.readAll()).object());
        }
        return found;
    }

    // The application works on its own clock; this only waits for an outside process.
    static bool eventually(const std::function<bool()> &condition)
    {
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (condition())
                return true;
            QThread::msleep(20);
        }
        // One last look, for a condition that came true during the final 20 ms sleep.
        return condition();
    }

    // QProcess reports CrashExit for a process killed by a signal's default action. NormalExit
    // with code 0 therefore shows that the application caught the signal and shut down by itself.
    static void terminate(QProcess &process, int signalNumber)
    {
        ::kill(pid_t(process.processId()), signalNumber);
        ASSERT_TRUE(process.waitForFinished(15000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    QTemporaryDir home;
    QString program;
    QProcessEnvironment environment;
};

TEST_F(ApplicationProcess, FirstLaunchOpensAWindowAndEachSignalSavesItForTheNextLaunch)
{
    // The rounds share one home folder, so the second and third launches find the document the
    // previous one saved. A launch that opened a fresh window instead of restoring it would leave
    // two documents.
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        QProcess app;
        start(app);
        ASSERT_TRUE(eventually([&] { return launched(); })) << signalNumber;
        terminate(app, signalNumber);
        const QList<QJsonObject> saved = documents();
        ASSERT_EQ(saved.size(), 1) << "the same window comes back, signal " << signalNumber;
        EXPECT_TRUE(saved[0][QStringLiteral("wasOpenAtQuit")].toBool()) << signalNumber;
        EXPECT_TRUE(saved[0].contains(QStringLiteral("windowFrame"))) << signalNumber;
    }
}

TEST_F(ApplicationProcess, SecondLaunchHandsOverAndEnds)
{
    QProcess first;
    start(first);
    ASSERT_TRUE(eventually([&] { return launched(); }));

    // Uses the same environment as the first process, and so meets the same session folder and
    // instance lock.
    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    // A window is visible, so the hand-over opens nothing new.
    EXPECT_EQ(documents().size(), 1);
    terminate(first, SIGTERM);
}

// FIFOs where files belong: a document named like one in the store and the update feed the
// defaults name. Neither may hold the launch nor keep the main thread from a termination signal.
TEST_F(ApplicationProcess, FifosInPlaceOfFilesNeitherHoldTheLaunchNorTheSignals)
{
    // No launch has created the folder yet, and the FIFO needs it to exist.
    QDir().mkpath(sessionsFolder());
    FifoTrap document(sessionsFolder() + QStringLiteral("/")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json"));
    const QString config = home.filePath(QStringLiteral("config/co.brindlework.quillmere"));
    QDir().mkpath(config);
    FifoTrap feed(home.filePath(QStringLiteral("feed")));
    ASSERT_TRUE(document.made() && feed.made());
    QFile defaults(config + QStringLiteral("/defaults.json"));
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
    defaults.write(QJsonDocument(QJsonObject{{QStringLiteral("quillmere.updateFeedURL"),
                                     home.filePath(QStringLiteral("feed"))}})
            .toJson());
    // Closing flushes the defaults to disk before the application starts and reads them.
    defaults.close();

    QProcess app;
    start(app);
    // The FIFO is not counted by documents(), so this waits for a regular document written by the
    // launch itself.
    ASSERT_TRUE(eventually([&] { return launched(); }));
    terminate(app, SIGTERM);
    EXPECT_FALSE(document.sprung()) << "the launch waited on the FIFO document";
    EXPECT_FALSE(feed.sprung()) << "the update check waited on the FIFO feed";
}

} // namespace
