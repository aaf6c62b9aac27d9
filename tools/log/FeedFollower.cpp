/*
 * Turns a growing file into records without blocking in the read itself. Bytes go from the
 * descriptor into the line assembler, and whole lines from there through the parser into the
 * caller's record; when no whole line is left, the caller is told so and decides whether to wait.
 * Waiting and pacing are separate calls, so the caller has to ask for the pace delay itself before
 * it takes the next entry.
 */
#include "FeedFollower.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere::logtool {

std::expected<FeedFollower, Failure> FeedFollower::open(
    const std::string &path, bool replay, double rate)
{
    FeedFollower feed;
    feed.path = path;
    feed.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (feed.fd < 0)
        return std::unexpected(
            Failure{exitcode::noInput, "cannot read feed " + path + ": " + std::strerror(errno)});
    if (!replay) {
        // Start after the last complete line, so a partly written one is read whole later.
        const off_t end = ::lseek(feed.fd, 0, SEEK_END);
        // For a file holding "a\nbc", `at` goes from 4 back to 2, just after the line feed, so
        // "bc" is read again once it is complete. Without any line feed it reaches 0 and the whole
        // file is read.
        off_t at = end;
        char c = 0;
        while (at > 0 && ::pread(feed.fd, &c, 1, at - 1) == 1 && c != '\n')
            --at;
        ::lseek(feed.fd, at, SEEK_SET);
        // Lines are numbered from the start of the file, so a line without a trace ID gets the
        // same synthetic one in every run.
        char chunk[64 * 1024];
        off_t read = 0;
        while (read < at) {
            const ssize_t n = ::pread(feed.fd, chunk,
                static_cast<std::size_t>(std::min<off_t>(sizeof chunk, at - read)), read);
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n; ++i)
                feed.lineNumber += chunk[i] == '\n';
            read += n;
        }
    }
    feed.rate = replay ? rate : 0;
    feed.paceStart = std::chrono::steady_clock::now();
    feed.inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (feed.inotifyFd >= 0)
        ::inotify_add_watch(feed.inotifyFd, path.c_str(), IN_MODIFY | IN_ATTRIB);
    return feed;
}

// The descriptors are taken out of the source, or its destructor would close them under the new
// object.
FeedFollower::FeedFollower(FeedFollower &&o) noexcept
    : path(std::move(o.path))
    , fd(std::exchange(o.fd, -1))
    , inotifyFd(std::exchange(o.inotifyFd, -1))
    , lines(std::move(o.lines))
    , lineNumber(o.lineNumber)
    , rate(o.rate)
    , paced(o.paced)
    , paceStart(o.paceStart)
{
}

FeedFollower::~FeedFollower()
{
    if (fd >= 0)
        ::close(fd);
    if (inotifyFd >= 0)
        ::close(inotifyFd);
}

std::expected<FeedFollower::Got, Failure> FeedFollower::next(LogRecord &record)
{
    for (;;) {
        if (const auto line = lines.next()) {
            ++lineNumber;
            std::string reason;
            const auto kind = parser.parse(*line, lineNumber, record, reason);
            if (kind == LineKind::entry) {
                // Only entries count towards the pace, while `lineNumber` counts the skipped lines
                // too.
                ++paced;
                return Got::entry;
            }
            if (kind == LineKind::malformed)
                std::fprintf(stderr, "log: skipped feed line %llu: %s\n",
                    static_cast<unsigned long long>(lineNumber), reason.c_str());
            continue;
        }
        char chunk[64 * 1024];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(Failure{
                exitcode::ioError, "feed read failed: " + std::string(std::strerror(errno))});
        }
        if (n == 0) {
            // A truncated feed starts over.
            struct stat st{};
            // Being past the end, say at offset 500 of a file now 120 bytes long, means the file
            // was cut. The unfinished line still held is dropped, as its rest will not come.
            if (::fstat(fd, &st) == 0 && ::lseek(fd, 0, SEEK_CUR) > st.st_size) {
                ::lseek(fd, 0, SEEK_SET);
                lines.clear();
                continue;
            }
            return Got::caughtUp;
        }
        lines.append(chunk, static_cast<std::size_t>(n));
    }
}

void FeedFollower::wait(std::chrono::milliseconds timeout)
{
    // Without inotify nothing announces growth, so the sleep is cut to 20 ms and the caller looks
    // again.
    if (inotifyFd < 0) {
        ::usleep(static_cast<useconds_t>(std::min<long>(timeout.count(), 20) * 1000));
        return;
    }
    pollfd p{inotifyFd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) > 0) {
        char events[4096];
        // Events left in the queue would make the next poll return at once. The descriptor is
        // non-blocking, so the loop ends when the queue is empty.
        while (::read(inotifyFd, events, sizeof events) > 0) { }
    }
}

std::chrono::steady_clock::duration FeedFollower::paceDelay() const
{
    if (rate <= 0)
        return {};
    // The due time is counted from the start, not from the previous entry, so delays do not add
    // up. At a rate of 50 with 100 entries handed out, the next is due 2 s after the start; at 1.5
    // s the result is 0.5 s.
    const auto due = paceStart
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(paced / rate));
    const auto now = std::chrono::steady_clock::now();
    return due > now ? due - now : std::chrono::steady_clock::duration{};
}

} // namespace quillmere::logtool
