#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Drives the scripted fake child program (tests/support/fake_child). A test builds a script,
// installs it into its own environment (children inherit it) and points the code under test at
// `FakeChild::program()`.
namespace FakeChild {

QString program();

class Script {
public:
    Script &out(const QByteArray &bytes);
    Script &err(const QByteArray &bytes);
    Script &repeat(long count, const QByteArray &bytes);
    Script &repeatErr(long count, const QByteArray &bytes);
    Script &pause(int milliseconds);
    Script &ignoreTerm();
    Script &hang();
    Script &exitWith(int status);
    Script &dieBySignal(int number);
    QByteArray text() const { return commands; }

private:
    Script &add(const char *command, const QByteArray &argument);
    QByteArray commands;
};

// Puts the script into this process's environment; with a record path the child writes its ID
// and arguments there.
void install(const Script &script, const QString &recordPath = {});

struct Record {
    qint64 pid = 0;
    QStringList arguments;
};
// The record the child wrote, or nothing while it has not been written.
std::optional<Record> readRecord(const QString &path);

// True while a process with that ID exists and is not a zombie.
bool processIsAlive(qint64 pid);

} // namespace FakeChild
