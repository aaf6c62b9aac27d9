#pragma once

#include "LogRecord.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::logtool {

enum class Subcommand { stream, show, collect };

struct TimeBounds {
    std::optional<std::int64_t> startMicros; // inclusive
    std::optional<std::int64_t> endMicros; // exclusive: the whole named second is inside
    std::optional<std::int64_t> lastMicros; // measured back from the newest entry (or now)
};

struct Command {
    Subcommand subcommand = Subcommand::show;
    std::optional<std::string> archive;
    std::optional<std::string> output;
    LevelSet levels;
    bool withSource = false;
    std::vector<std::string> predicates; // ANDed
    TimeBounds bounds;
};

// Reads the arguments after the program name. Every option value is the next argument, taken
// verbatim even when it is empty or begins with "-". The error text is the reason without
// the "log: " prefix.
std::expected<Command, std::string> parseCommandLine(const std::vector<std::string> &args);

} // namespace quillmere::logtool
