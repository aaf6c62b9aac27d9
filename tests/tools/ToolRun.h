#pragma once

// Runs the built tools as child processes (argument vectors, never a shell) and reads what
// they wrote.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <utility>
#include <vector>

namespace tooltest {

inline QString binary(const char *name)
{
    return QStringLiteral(QUILLMERE_BINARY_DIR "/bin/") + QLatin1String(name);
}

inline QString fixture(const char *name)
{
    return QStringLiteral(QUILLMERE_FIXTURES_DIR "/tools/") + QLatin1String(name);
}

struct ToolResult {
    int exitCode = -1;
    bool crashed = false; // ended by a signal; exitCode then holds the signal number
    QByteArray out;
    QByteArray err;

    // The output's lines parsed as JSON objects (every line must be one).
    std::vector<QJsonObject> entries() const
    {
        std::vector<QJsonObject> result;
        for (const QByteArray &line : out.split('\n')) {
            if (line.isEmpty())
                continue;
            result.push_back(QJsonDocument::fromJson(line).object());
        }
        return result;
    }
    QStringList traceIDs() const
    {
        QStringList ids;
        for (const auto &e : entries())
            ids << e.value(QLatin1String("traceID")).toVariant().toString();
        return ids;
    }
    QString errText() const { return QString::fromUtf8(err).trimmed(); }
};

// Variables to set (or, with an empty value, to remove) on top of the test's environment.
using EnvChanges = std::vector<std::pair<QString, QString>>;

inline QProcessEnvironment environmentWith(const EnvChanges &changes)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name :
        {QStringLiteral("QUILLMERE_LOG_FEED"), QStringLiteral("QUILLMERE_LOG_JOURNAL_DIR"),
            QStringLiteral("QUILLMERE_LOG_JOURNAL_NAMESPACE"),
            QStringLiteral("QUILLMERE_SIM_DEVICE_UDID")})
        env.remove(name);
    for (const auto &[name, value] : changes) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    return env;
}

inline ToolResult runTool(const QString &program, const QStringList &args,
    const EnvChanges &env = {}, int timeoutMs = 30000)
{
    QProcess p;
    p.setProcessEnvironment(environmentWith(env));
    p.start(program, args);
    ToolResult r;
    if (!p.waitForStarted(timeoutMs)) {
        r.err = p.errorString().toUtf8();
        return r;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

inline ToolResult runLog(const QStringList &args, const EnvChanges &env = {})
{
    return runTool(binary("quillmere-log"), args, env);
}

// Reads a running child's output until `lines` complete lines have arrived or the time is up.
inline QByteArray readLines(QProcess &p, int lines, QByteArray &buffer, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (buffer.count('\n') < lines && !deadline.hasExpired()) {
        if (!p.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        buffer += p.readAllStandardOutput();
    }
    return buffer;
}

// Waits until the process watches a file with inotify: both the journal stream and the feed
// follower do so only once they have found their starting point, so what is written after this
// is what they must deliver.
inline bool waitUntilWatching(qint64 pid, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    const QString fdinfo = QStringLiteral("/proc/%1/fdinfo").arg(pid);
    while (!deadline.hasExpired()) {
        for (const QString &fd : QDir(fdinfo).entryList(QDir::Files)) {
            QFile f(fdinfo + "/" + fd);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("inotify wd:"))
                return true;
        }
        QThread::msleep(5);
    }
    return false;
}

} // namespace tooltest
