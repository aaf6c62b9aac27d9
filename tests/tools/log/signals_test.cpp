#include "tools/ToolRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tooltest;

namespace {

// An archive bigger than a pipe holds, so a `show` whose reader does not read is still running.
QString writeLargeArchive(const QTemporaryDir &dir, int entries)
{
    const QString path = dir.filePath("large.logarchive");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    for (int i = 0; i < entries; ++i) {
        f.write(
            QStringLiteral("{\"timestamp\":\"2025-03-01 10:%1:%2.%3Z\",\"messageType\":\"Default\","
                           "\"eventMessage\":\"entry %4 with some text to make the line longer\","
                           "\"traceID\":\"%5\",\"machTimestamp\":%4}\n")
                .arg(i / 60000 % 60, 2, 10, QLatin1Char('0'))
                .arg(i / 1000 % 60, 2, 10, QLatin1Char('0'))
                .arg(i % 1000 * 1000, 6, 10, QLatin1Char('0'))
                .arg(i)
                .arg(i, 16, 16, QLatin1Char('0'))
                .toUtf8());
    }
    return path;
}

TEST(LogSignals, TerminatedShowDiesByTheSignal)
{
    QTemporaryDir dir;
    const QString archive = writeLargeArchive(dir, 20000);
    QProcess p;
    p.setProcessEnvironment(environmentWith({}));
    p.start(binary("quillmere-log"), {"show", "--archive", archive, "--style", "ndjson"});
    ASSERT_TRUE(p.waitForStarted());
    // The first output shows it is writing; the unread pipe then holds it mid-archive.
    ASSERT_TRUE(p.waitForReadyRead(10000));
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(p.exitCode(), SIGTERM);
}

TEST(LogSignals, ClosedOutputEndsQuietly)
{
    QTemporaryDir dir;
    const QString archive = writeLargeArchive(dir, 20000);
    int out[2];
    int err[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    const QByteArray program = binary("quillmere-log").toUtf8();
    const QByteArray path = archive.toUtf8();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        const char *argv[] = {program.constData(), "show", "--archive", path.constData(), nullptr};
        ::execv(program.constData(), const_cast<char *const *>(argv));
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    char buf[1024];
    ASSERT_GT(::read(out[0], buf, sizeof buf), 0);
    ::close(out[0]); // the reader goes away mid-archive
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    QByteArray errText;
    ssize_t n;
    while ((n = ::read(err[0], buf, sizeof buf)) > 0)
        errText.append(buf, n);
    ::close(err[0]);
    EXPECT_TRUE(errText.isEmpty()) << errText.toStdString();
    // It ends by the broken pipe's default action, or with status 0 where that signal was
    // ignored; never with an error report.
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE)
        || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
}

} // namespace
