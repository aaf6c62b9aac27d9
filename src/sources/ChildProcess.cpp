#include "sources/ChildProcess.h"

#include <csignal>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

void prepareChildProcess(QProcess &process)
{
    process.setStandardInputFile(QProcess::nullDevice());
#ifdef __linux__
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
    if (buffer.size() > maxErrorBytes)
        buffer.remove(0, buffer.size() - maxErrorBytes);
}
