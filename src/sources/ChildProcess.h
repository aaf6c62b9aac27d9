#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <optional>

// Common set-up of every child that the sources start: an argument vector (never a shell), no
// standard input, and on Linux a parent-death signal (SIGKILL), so that no child outlives the
// application even when it crashes. The signal is tied to the thread that starts the child,
// so a child is started only on a thread that lives at least as long as the child.
void prepareChildProcess(QProcess &process);

// The status a finished child reports: its exit code, or the number of the signal that ended it.
struct ChildExit {
    int status = 0;
    bool bySignal = false;
    bool succeeded() const { return status == 0 && !bySignal; }
};
ChildExit childExit(const QProcess &process);

// Standard error is kept up to this size; beyond it only the newest bytes are kept, where a
// failing tool writes its reason.
inline constexpr qsizetype maxErrorBytes = 64 * 1024;
void appendErrorBytes(QByteArray &buffer, const QByteArray &chunk);

// The most bytes the kernel passes to a program in one argument, its terminating zero included.
qsizetype maximumArgumentBytes();
// Why the kernel would refuse to start `program` with these arguments and this process's
// environment (execve's E2BIG), said so that a user can act on it; nothing when they fit. The
// environment is counted with room to spare, so that a runner that adds a few variables before
// it starts the next program still fits.
std::optional<QString> argumentsTooLongReason(const QString &program, const QStringList &arguments);
