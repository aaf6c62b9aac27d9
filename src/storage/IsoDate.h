#pragma once

#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>

// ISO 8601 dates as window documents hold them.
namespace IsoDate {

using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

// "yyyy-MM-ddTHH:mm:ssZ" in UTC; fractions of a second are dropped (rounded down).
QString format(TimePoint time);

// Reads the written form, also with a fraction of a second (up to microseconds are kept) or
// with a "+hh:mm"/"-hh:mm" offset instead of "Z". A text without a zone is refused, as is any
// text with an impossible date or time.
std::optional<TimePoint> parse(QStringView text);

// The current time cut to whole microseconds.
TimePoint now();

} // namespace IsoDate
