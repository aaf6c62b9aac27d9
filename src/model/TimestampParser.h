#pragma once

#include "model/LogTime.h"

#include <QStringView>

#include <optional>
#include <string_view>

// The one parser of the log tool's timestamps, "yyyy-MM-dd HH:mm:ss.SSSSSS" followed by a zone
// offset: "Z", "+HHMM" or "+HH:MM" (either sign). The offset written in the text decides the
// point in time; the machine's time zone plays no part.
//
// Every entry's time goes through this single entry point. It keeps no state of any kind (no
// cached formatter, no buffers), so concurrent callers on the main thread and on archive
// threads cannot disturb each other and no lock is needed: holding none is what keeps callers
// that hold their own locks free of lock-order hazards.
class TimestampParser {
public:
    // Nothing for any text that is not exactly of that form or names an impossible date or time
    // (month 13, 30 February, hour 24, second 60, offset minutes beyond 59).
    static std::optional<LogTimePoint> parse(std::string_view text) noexcept;
    static std::optional<LogTimePoint> parse(QStringView text) noexcept;
};
