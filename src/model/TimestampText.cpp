/*
 * Formats a time point as local text. The machine's offset at that moment is added to the UTC
 * time, and the sum is then split into day and clock with plain calendar arithmetic, so the C
 * library supplies only the offset and the digits are written without a locale.
 */
#include "model/TimestampText.h"

#include "model/LogEvent.h"

#include <ctime>

namespace {

using namespace std::chrono;

// Offset of the machine's zone at that moment, from the C library so that it follows TZ (after
// tzset) and the zone's rules at that date. localtime_r is reentrant.
seconds localOffset(sys_seconds utc)
{
    const std::time_t t = static_cast<std::time_t>(utc.time_since_epoch().count());
    std::tm parts{};
    // When the C library cannot convert the time, the text falls back to UTC.
    if (!localtime_r(&t, &parts))
        return seconds{0};
    return seconds{parts.tm_gmtoff};
}

// Pads with zeros to at least width digits and never truncates; a minus sign comes on top of the
// width, so -5 at width 4 gives "-0005".
void appendNumber(QString &out, long long value, int width)
{
    if (value < 0) {
        out += u'-';
        value = -value;
    }
    char buffer[24];
    int length = 0;
    // Digits come out lowest first and are copied back in reverse; the do loop lets zero produce
    // one digit.
    do {
        buffer[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && length < 20);
    for (int i = length; i < width; ++i)
        out += u'0';
    while (length > 0)
        out += QLatin1Char(buffer[--length]);
}

} // namespace

QString timestampText(LogTimePoint time, TimestampFormat format)
{
    if (format == TimestampFormat::None)
        return {};
    // floor rounds toward the past even before 1970, where a cast would round toward zero.
    const auto utcSeconds = floor<seconds>(time);
    const auto local = time + localOffset(utcSeconds);
    const auto day = floor<days>(local);
    const year_month_day date{day};
    // The day is floored too, so the remainder is never negative and stays below 24 hours.
    const hh_mm_ss clock{floor<milliseconds>(local - day)};

    QString out;
    out.reserve(23);
    if (format == TimestampFormat::DateTime) {
        appendNumber(out, static_cast<int>(date.year()), 4);
        out += u'-';
        appendNumber(out, static_cast<unsigned>(date.month()), 2);
        out += u'-';
        appendNumber(out, static_cast<unsigned>(date.day()), 2);
        out += u' ';
    }
    appendNumber(out, clock.hours().count(), 2);
    out += u':';
    appendNumber(out, clock.minutes().count(), 2);
    out += u':';
    appendNumber(out, clock.seconds().count(), 2);
    out += u'.';
    appendNumber(out, clock.subseconds().count(), 3);
    return out;
}

QString timestampText(const LogEvent &entry, TimestampFormat format)
{
    return timestampText(entry.timestamp, format);
}
