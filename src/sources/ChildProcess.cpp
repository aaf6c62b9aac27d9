/*
 * Helpers for the life of a child run through QProcess: set-up, a check of its argument sizes, a
 * bounded store for its error output and its exit status. prepareChildProcess has to come before
 * the process starts, because QProcess applies the input file and the modifier at the start.
 */
#include "sources/ChildProcess.h"

#include <QFile>

#include <cstring>

#include <csignal>
#include <unistd.h>

extern char **environ;
#ifdef __linux__
#include <sys/prctl.h>
#endif

void prepareChildProcess(QProcess &process)
{
    process.setStandardInputFile(QProcess::nullDevice());
#ifdef __linux__
    // Taken in the parent, since the modifier runs in the child, where getpid() would give the
    // child's own id. The modifier runs between fork and exec and so keeps to plain system calls.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before the signal was armed.
        if (::getppid() != parent)
            ::_exit(127);
    });
#endif
}

ChildExit childExit(const QProcess &process)
{
    // On Unix the exit code of a crashed child holds the number of the signal that ended it.
    return {process.exitCode(), process.exitStatus() == QProcess::CrashExit};
}

void appendErrorBytes(QByteArray &buffer, const QByteArray &chunk)
{
    buffer.append(chunk);
    // Drops the oldest bytes: 65000 kept and 1000 new make 66000, so the first 464 go.
    if (buffer.size() > maxErrorBytes)
        buffer.remove(0, buffer.size() - maxErrorBytes);
}

qsizetype maximumArgumentBytes()
{
    // Linux takes at most 32 pages in one argument string (MAX_ARG_STRLEN).
    return qsizetype(32) * ::sysconf(_SC_PAGESIZE);
}

std::optional<QString> argumentsTooLongReason(const QString &program, const QStringList &arguments)
{
    constexpr qsizetype environmentRoom = 16 * 1024;
    const qsizetype longest = maximumArgumentBytes();
    // Each string costs its bytes, a terminating zero and a pointer in the vector: with 8-byte
    // pointers, the argument "ab" adds 2 + 1 + 8 = 11.
    qsizetype total = QFile::encodeName(program).size() + 1 + qsizetype(sizeof(char *));
    for (const QString &argument : arguments) {
        const qsizetype bytes = argument.toUtf8().size() + 1;
        if (bytes > longest) {
            // The message leaves out the terminating zero that both counts include: with 4096-byte
            // pages it names a limit of 131071, not 131072.
            return QStringLiteral("an argument of %1 bytes is longer than the %2 bytes the system "
                                  "passes to a program in one argument")
                .arg(bytes - 1)
                .arg(longest - 1);
        }
        total += bytes + qsizetype(sizeof(char *));
    }
    for (char **variable = environ; variable && *variable; ++variable)
        total += qsizetype(std::strlen(*variable)) + 1 + qsizetype(sizeof(char *));
    const long limit = ::sysconf(_SC_ARG_MAX);
    // sysconf gives -1 when it can name no limit; the check of the total is then skipped.
    if (limit > 0 && total + environmentRoom > limit) {
        return QStringLiteral("the arguments and the environment (%1 bytes) are longer than the "
                              "%2 bytes the system passes to a program")
            .arg(total)
            .arg(limit);
    }
    return std::nullopt;
}
