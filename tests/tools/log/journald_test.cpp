/*
 * Starts a private systemd-journald and checks that the log tool's stream delivers entries written
 * to it while the stream runs. PrivateJournald must be up before the stream and the writers are
 * started, since they are children of the test and inherit its mount namespace. Entries go in
 * through systemd-cat, and the stream's output is gathered until three lines have come. Where the
 * daemon cannot be started, for want of root for example, the test is skipped.
 */
#include "tools/ToolRun.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace tooltest;

namespace {

const QString journald = QStringLiteral("/lib/systemd/systemd-journald");

// A journald of the test's own: the test's thread moves into a private mount namespace with
// empty /run and /var/log/journal, so the daemon it starts (and every child it starts) sees only
// that journal, and the machine's journal is never touched.
class PrivateJournald {
public:
    // Empty when it is running; otherwise why not.
    QString start()
    {
        if (::geteuid() != 0)
            return QStringLiteral("starting journald needs root");
        if (!QFileInfo(journald).isExecutable())
            return QStringLiteral("%1 is not installed").arg(journald);
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no private mount namespace: %1").arg(strerror(errno));
        // Set before the mounts, so the destructor also cleans up when one of them fails halfway.
        isolated = true;
        // Marking the tree private comes first: under shared propagation the mounts below would
        // show up in the machine's own namespace too.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
            return QStringLiteral("cannot mount a private /run: %1").arg(strerror(errno));
        // A mount needs an existing folder, so this one is hidden only where it is present.
        if (QFileInfo(QStringLiteral("/var/log/journal")).isDir()
            && ::mount("tmpfs", "/var/log/journal", "tmpfs", 0, "mode=0755") != 0)
            return QStringLiteral("cannot hide /var/log/journal: %1").arg(strerror(errno));
        // Merged output puts the daemon's error text into the failure reason below.
        daemon.setProcessChannelMode(QProcess::MergedChannels);
        daemon.start(journald, {});
        if (!daemon.waitForStarted())
            return QStringLiteral("journald did not start: ") + daemon.errorString();
        QDeadlineTimer deadline(10000);
        // The socket's appearance is the sign of readiness. The /run just mounted was empty, so it
        // cannot be a socket left by another daemon. A daemon that has ended stops the wait early.
        while (!QFileInfo::exists(QStringLiteral("/run/systemd/journal/socket"))) {
            if (daemon.state() != QProcess::Running || deadline.hasExpired())
                return QStringLiteral("journald did not come up: ")
                    + QString::fromUtf8(daemon.readAll());
            QThread::msleep(5);
        }
        return {};
    }

    // Stops the daemon before its folders are unmounted. It gets five seconds to end by itself and
    // is then killed. The detach is lazy, so it also works while something still holds a file
    // there.
    ~PrivateJournald()
    {
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            if (!daemon.waitForFinished(5000)) {
                daemon.kill();
                daemon.waitForFinished();
            }
        }
        if (isolated) {
            ::umount2("/var/log/journal", MNT_DETACH);
            ::umount2("/run", MNT_DETACH);
        }
    }

private:
    QProcess daemon;
    bool isolated = false;
};

// Writes each line of the input as one journal entry. Closing the channel gives systemd-cat its
// end of input; without that it would not finish.
void journalWrite(const QString &identifier, const char *priority, const QByteArray &lines)
{
    QProcess cat;
    cat.start(QStringLiteral("systemd-cat"), {"-t", identifier, "-p", priority});
    ASSERT_TRUE(cat.waitForStarted());
    cat.write(lines);
    cat.closeWriteChannel();
    ASSERT_TRUE(cat.waitForFinished());
    ASSERT_EQ(cat.exitCode(), 0);
}

TEST(Journald, StreamDeliversNewEntriesInOrderThroughAPredicate)
{
    // Declared before the stream process, so it is destroyed after it.
    PrivateJournald journal;
    if (const QString why = journal.start(); !why.isEmpty())
        GTEST_SKIP() << "no journald for this test: " << why.toStdString();

    QProcess stream;
    stream.setProcessEnvironment(environmentWith({}));
    stream.start(binary("quillmere-log"),
        {"stream", "--style", "ndjson", "--level", "info", "--source", "--predicate",
            "category == \"qm-e2e\" AND NOT composedMessage CONTAINS \"noise\""});
    ASSERT_TRUE(stream.waitForStarted());
    // Writing before the stream is watching could place the entries ahead of its starting point.
    ASSERT_TRUE(waitUntilWatching(stream.processId()));
    // Of the six entries, this one fails the category test, the next is below the level, and "some
    // noise" is excluded by NOT. The last one is written by a separate process, so order is
    // checked across writers too.
    journalWrite("qm-other", "info", "not this one\n");
    journalWrite("qm-e2e", "debug", "below the level\n");
    journalWrite("qm-e2e", "info", "first\nsome noise\nsecond\n");
    journalWrite("qm-e2e", "err", "third\n");
    QByteArray buffer;
    readLines(stream, 3, buffer, 20000);
    stream.terminate();
    ASSERT_TRUE(stream.waitForFinished());
    ToolResult r;
    // Includes what came after the third line, so an entry that should have been filtered out is
    // not missed.
    r.out = buffer + stream.readAllStandardOutput();
    QStringList messages;
    for (const auto &e : r.entries())
        messages << e.value("eventMessage").toString();
    EXPECT_EQ(messages, (QStringList{"first", "second", "third"}))
        << QString::fromUtf8(stream.readAllStandardError()).toStdString();
    ASSERT_EQ(r.entries().size(), 3u);
    EXPECT_EQ(r.entries()[2].value("messageType").toString(), "Error");
    EXPECT_EQ(r.entries()[0].value("category").toString(), "qm-e2e");
}

} // namespace
