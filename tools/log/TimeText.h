#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::logtool {

// Reads "yyyy-MM-dd HH:mm:ss[.f{1,9}]" followed by "Z", "±hhmm" or "±hh:mm" (a "T" may stand
// for the blank) into microseconds since the epoch. Digits past the sixth fraction digit are
// dropped. Only the offset in the text decides the instant.
std::optional<std::int64_t> parseTimestamp(std::string_view text);

// Which instant a wall-clock time names when the local zone repeats it (the hour after a
// fall-back change): the earlier one for a lower bound, the later one for an upper bound.
enum class AmbiguousPick { earlier, later };

// Reads a time bound "yyyy-MM-dd HH:mm:ss" in the process's local zone (TZ), or with a trailing
// "Z" or "±hh:mm" in that zone; gives whole seconds since the epoch. A wall-clock time that the
// local zone skips (spring-forward) moves forward by the length of the gap.
std::optional<std::int64_t> parseBoundSeconds(std::string_view text, AmbiguousPick pick);

// Reads "N" followed by "d", "h" or "m" (N ≥ 1) into microseconds.
std::optional<std::int64_t> parseLastDuration(std::string_view text);

// Writes "yyyy-MM-dd HH:mm:ss.ffffff±hhmm" in the local zone, or in UTC ("+0000") where the
// local offset is not a whole number of minutes. Keeps the last second's text, so consecutive
// entries of one second cost one zone lookup.
class LocalTimeFormatter {
public:
    void append(std::string &out, std::int64_t timeMicros);

private:
    std::int64_t cachedSecond = INT64_MIN;
    char prefix[20] = {}; // "yyyy-MM-dd HH:mm:ss"
    char offset[6] = {}; // "±hhmm"
};

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);

} // namespace quillmere::logtool
