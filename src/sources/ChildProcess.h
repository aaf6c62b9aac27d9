#pragma once

#include <QByteArray>
#include <QProcess>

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
