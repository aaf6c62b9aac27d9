#pragma once

#include "LogRecord.h"

#include <simdjson.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere::logtool {

enum class LineKind { entry, blank, header, malformed };

// Reads one line of an ndjson archive or feed (the tool's own output format) into a record.
// A line is an entry when it is a JSON object with a string "messageType" and a "timestamp"
// that parses; an object with a "format" member is the archive header.
class NdjsonLineParser {
public:
    // `capacity` is how many bytes may be read from `data` (at least `length` plus
    // simdjson::SIMDJSON_PADDING); `lineNumber` makes the synthetic trace ID of a line without
    // one. On malformed lines `reason` says why.
    LineKind parse(const char *data, std::size_t length, std::size_t capacity,
        std::uint64_t lineNumber, LogRecord &record, std::string &reason);
    // Same, for text without padding (copies it).
    LineKind parse(
        std::string_view line, std::uint64_t lineNumber, LogRecord &record, std::string &reason);

private:
    simdjson::dom::parser parser;
    std::string padded;
};

} // namespace quillmere::logtool
