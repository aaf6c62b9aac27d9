#pragma once

#include "EntrySource.h"
#include "LineAssembler.h"
#include "NdjsonLine.h"

#include <chrono>
#include <string>

namespace quillmere::logtool {

// Follows an ndjson file like `tail -f`: from its end, or from its start when replaying,
// optionally paced at a number of lines a second.
class FeedFollower {
public:
    static std::expected<FeedFollower, Failure> open(
        const std::string &path, bool replay, double rate);
    FeedFollower(FeedFollower &&other) noexcept;
    FeedFollower(const FeedFollower &) = delete;
    ~FeedFollower();

    enum class Got { entry, caughtUp };
    // The next entry, or caughtUp when no complete line is available right now. Malformed
    // lines are reported on standard error and skipped.
    std::expected<Got, Failure> next(LogRecord &record);
    // Waits up to `timeout` for the file to grow.
    void wait(std::chrono::milliseconds timeout);
    // How long to hold back before the next line to keep to the pace; zero when unpaced.
    std::chrono::steady_clock::duration paceDelay() const;

private:
    FeedFollower() = default;
    std::string path;
    int fd = -1;
    int inotifyFd = -1;
    LineAssembler lines;
    std::uint64_t lineNumber = 0;
    double rate = 0;
    std::uint64_t paced = 0;
    std::chrono::steady_clock::time_point paceStart{};
    NdjsonLineParser parser;
};

} // namespace quillmere::logtool
