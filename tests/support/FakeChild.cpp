/*
 * Scripts a fake child process and reads back what it recorded. The Script methods append one
 * command line each and return the script for chaining. install hands the text over in environment
 * variables, so it has to run before the child starts. readRecord then gives the pid and
 * arguments, and processIsAlive can check that pid.
 */
#include "support/FakeChild.h"

#include <QFile>
#include <csignal>
#include <sys/types.h>

namespace FakeChild {

QString program()
{
    return QStringLiteral(QUILLMERE_BINARY_DIR "/bin/quillmere-fake-child");
}

namespace {

// Keeps a command on one line: a newline becomes \x0a, while spaces stay as they are.
QByteArray escaped(const QByteArray &bytes)
{
    QByteArray result;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            result += c;
        } else {
            result += "\\x";
            result += QByteArray::number(byte, 16).rightJustified(2, '0');
        }
    }
    return result;
}

} // namespace

Script &Script::add(const char *command, const QByteArray &argument)
{
    commands += command;
    // Empty output is null here too, since escaped appended nothing, so it writes the bare
    // command.
    if (!argument.isNull()) {
        commands += ' ';
        commands += argument;
    }
    commands += '\n';
    return *this;
}

Script &Script::out(const QByteArray &bytes)
{
    return add("out", escaped(bytes));
}
Script &Script::err(const QByteArray &bytes)
{
    return add("err", escaped(bytes));
}
Script &Script::repeat(long count, const QByteArray &bytes)
{
    return add("repeat", QByteArray::number(qint64(count)) + ' ' + escaped(bytes));
}
Script &Script::repeatErr(long count, const QByteArray &bytes)
{
    return add("repeat-err", QByteArray::number(qint64(count)) + ' ' + escaped(bytes));
}
Script &Script::pause(int milliseconds)
{
    return add("pause", QByteArray::number(milliseconds));
}
Script &Script::ignoreTerm()
{
    return add("ignore-term", {});
}
Script &Script::hang()
{
    return add("hang", {});
}
Script &Script::exitWith(int status)
{
    return add("exit", QByteArray::number(status));
}
Script &Script::dieBySignal(int number)
{
    return add("signal", QByteArray::number(number));
}

void install(const Script &script, const QString &recordPath)
{
    qputenv("QUILLMERE_FAKE_CHILD_SCRIPT", script.text());
    // A record path from an earlier install must not carry over.
    if (recordPath.isEmpty())
        qunsetenv("QUILLMERE_FAKE_CHILD_RECORD");
    else
        qputenv("QUILLMERE_FAKE_CHILD_RECORD", QFile::encodeName(recordPath));
}

std::optional<Record> readRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    const qsizetype newline = content.indexOf('\n');
    if (newline < 0)
        return std::nullopt;
    Record record;
    record.pid = content.left(newline).toLongLong();
    QByteArray rest = content.mid(newline + 1);
    // Each argument ends in a NUL, so empty ones are kept and an unfinished tail is dropped: a,
    // NUL, NUL, b gives "a" and "".
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\0');
        if (end < 0)
            break;
        record.arguments << QString::fromUtf8(rest.left(end));
        rest = rest.mid(end + 1);
    }
    return record;
}

bool processIsAlive(qint64 pid)
{
    // kill takes zero and negative pids as groups, so they are refused first; signal 0 only tests
    // for existence.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // The state follows the parenthesised command name; "Z" is a zombie waiting to be reaped.
    const QByteArray stat = status.readAll();
    // The name may contain ')' itself, so the last one counts: in "7 (a)b) Z" the state is two
    // characters after it.
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) != "Z";
}

} // namespace FakeChild
