#pragma once

#include "LogRecord.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::logtool {

// Exit statuses of the tool.
namespace exitcode {
inline constexpr int success = 0;
inline constexpr int other = 1;
inline constexpr int usage = 64;
inline constexpr int dataError = 65;
inline constexpr int noInput = 66;
inline constexpr int ioError = 74;
} // namespace exitcode

struct Failure {
    int status = exitcode::other;
    std::string message; // without the "log: " prefix
};

class RecordFilter;

// The times a read covers: [start, end), either open.
struct ReadWindow {
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> end;
    const RecordFilter *filter = nullptr;
};

// A reader of entries in `show` order: ascending (microsecond, ID).
class EntrySource {
public:
    virtual ~EntrySource() = default;
    // Fills the next entry; false at the end.
    virtual std::expected<bool, Failure> next(LogRecord &record) = 0;
    // The time of the newest entry, or nothing when the source is empty.
    virtual std::expected<std::optional<std::int64_t>, Failure> newestMicros() = 0;
    // A hint that only entries in the window will be used, and of those only the ones
    // `window.filter` accepts: sources may jump ahead to the window's start and pass over
    // entries the filter cannot accept. Entries outside may still come.
    virtual std::expected<void, Failure> narrowTo(const ReadWindow &) { return {}; }
};

// Merges sources that are each in order into one ordered sequence.
std::unique_ptr<EntrySource> mergeSources(std::vector<std::unique_ptr<EntrySource>> sources);

} // namespace quillmere::logtool
