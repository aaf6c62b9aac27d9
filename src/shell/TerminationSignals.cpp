/*
 * Carries signals out of handler context through a non-blocking pipe: forwardSignal writes the
 * signal number as one byte, the notifier wakes the event loop, and drain turns each byte into
 * terminateRequested. The handler finds the pipe through a file-wide atomic descriptor, which also
 * marks that an instance exists. install publishes that descriptor before the constructor sets the
 * handlers, and the destructor takes the steps back in reverse.
 */
#include "shell/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The write end of the pipe; -1 while no instance exists. Read by the signal handler only.
std::atomic<int> signalWriteEnd = -1;

extern "C" void forwardSignal(int signalNumber)
{
    // write() may change errno, and the interrupted code may be between a failed call and its own
    // look at errno, so the value is put back at the end.
    const int savedErrno = errno;
    const int fd = signalWriteEnd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a pending request; dropping this byte loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

std::expected<TerminationSignals *, TerminationSignals::Failure> TerminationSignals::install(
    QObject *parent)
{
    if (signalWriteEnd.load() >= 0)
        return std::unexpected(Failure{QStringLiteral("Signal handling is already installed.")});
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return std::unexpected(Failure{QString::fromLocal8Bit(std::strerror(errno))});
    signalWriteEnd.store(fds[1]);
    return new TerminationSignals(fds[0], parent);
}

TerminationSignals::TerminationSignals(int readEnd, QObject *parent)
    : QObject(parent)
    , readEnd(readEnd)
{
    notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action{};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : handledSignals) {
        struct sigaction old{};
        ::sigaction(signalNumber, &action, &old);
        previous.push_back(old);
    }
}

TerminationSignals::~TerminationSignals()
{
    // Handlers go back before the pipe closes, so that a later signal does not reach
    // forwardSignal; previous was filled in the order of handledSignals, hence the shared index.
    for (std::size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction(handledSignals[i], &previous[i], nullptr);
    const int writeEnd = signalWriteEnd.exchange(-1);
    ::close(writeEnd);
    ::close(readEnd);
}

void TerminationSignals::drain()
{
    unsigned char bytes[16];
    // The read end is non-blocking, so an empty pipe makes read() fail and ends the loop: 20
    // waiting bytes take reads of 16 and 4, then a failing third.
    for (;;) {
        const ssize_t count = ::read(readEnd, bytes, sizeof bytes);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
            emit terminateRequested(bytes[i]);
    }
}
