/*
 * Converts between log time text and epoch counts, in both directions. Parsing goes through
 * parseWallClock, which reads the fixed 19-character date and time, and then through parseOffset
 * for the zone. The naive seconds of the wall clock minus that offset give the instant. A bound
 * without an offset goes through the C library's local zone instead, where a time may be repeated
 * or skipped. LocalTimeFormatter does the reverse and carries the text of the last second from one
 * call to the next.
 */
#include "TimeText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace quillmere::logtool {

namespace {

// Reads exactly count decimal digits; a sign or a blank fails. The value is written only on
// success, and its range is left to the caller.
bool digits(std::string_view text, std::size_t at, std::size_t count, int &value)
{
    if (at + count > text.size())
        return false;
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

struct WallClock {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool validDate(const WallClock &w)
{
    // February has 29 days here, so 2023-02-29 passes this table and is turned down by the leap
    // year test below. By that test 2000 is a leap year and 1900 is not.
    static constexpr int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (w.month < 1 || w.month > 12 || w.day < 1 || w.day > monthDays[w.month - 1])
        return false;
    const bool leap = (w.year % 4 == 0 && w.year % 100 != 0) || w.year % 400 == 0;
    if (w.month == 2 && w.day == 29 && !leap)
        return false;
    // Second 60 is let through for leap seconds. Lower limits need no test, because digits cannot
    // produce a negative number.
    return w.hour <= 23 && w.minute <= 59 && w.second <= 60;
}

// "yyyy-MM-dd HH:mm:ss" at the start of text.
bool parseWallClock(std::string_view text, WallClock &w)
{
    // The length test comes first, since the fixed positions after it are read without another
    // check. Text past position 19 is not looked at here; the callers must deal with it.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T')
        || text[13] != ':' || text[16] != ':')
        return false;
    // validDate has to come last, as it reads the fields that the digits calls fill in.
    return digits(text, 0, 4, w.year) && digits(text, 5, 2, w.month) && digits(text, 8, 2, w.day)
        && digits(text, 11, 2, w.hour) && digits(text, 14, 2, w.minute)
        && digits(text, 17, 2, w.second) && validDate(w);
}

// "Z", "±hh:mm" or "±hhmm" making up the whole text; gives the offset in seconds east of UTC.
std::optional<int> parseOffset(std::string_view text)
{
    if (text == "Z")
        return 0;
    // Five characters are "±hhmm" and six are "±hh:mm". Empty text fails here, which is how
    // parseTimestamp refuses a time without a zone.
    if (text.size() != 5 && text.size() != 6)
        return std::nullopt;
    if (text[0] != '+' && text[0] != '-')
        return std::nullopt;
    int hours = 0;
    int minutes = 0;
    if (!digits(text, 1, 2, hours))
        return std::nullopt;
    const std::size_t minuteAt = text.size() == 6 ? 4 : 3;
    if (text.size() == 6 && text[3] != ':')
        return std::nullopt;
    if (!digits(text, minuteAt, 2, minutes) || hours > 23 || minutes > 59)
        return std::nullopt;
    // "-05:30" gives 5 * 3600 + 30 * 60 = 19800, returned as -19800.
    const int seconds = hours * 3600 + minutes * 60;
    return text[0] == '-' ? -seconds : seconds;
}

// Counts the seconds as if the wall clock were UTC; the caller subtracts the real offset to get
// the instant.
std::int64_t naiveSeconds(const WallClock &w)
{
    return daysFromCivil(w.year, static_cast<unsigned>(w.month), static_cast<unsigned>(w.day))
        * 86400
        + w.hour * 3600 + w.minute * 60 + w.second;
}

} // namespace

// Counts in years that start on 1 March, so that the leap day is the last day of a year and month
// lengths follow one formula. For 1970-01-01 the year becomes 1969, era 4 and yoe 369, with doy
// 306 and doe 135080. Then 4 * 146097 + 135080 - 719468 = 0.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    // Division rounds toward zero, so a negative year is shifted by 399 first to round down. This
    // keeps yoe within 0 to 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::optional<std::int64_t> parseTimestamp(std::string_view text)
{
    WallClock w;
    if (!parseWallClock(text, w))
        return std::nullopt;
    std::size_t at = 19;
    std::int64_t micros = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int count = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // Digits after the sixth are still counted, for the limit of nine, but do not change
            // the value: ".1234567" gives 123456.
            if (count < 6)
                micros = micros * 10 + (text[at] - '0');
            ++count;
            ++at;
        }
        if (count == 0 || count > 9)
            return std::nullopt;
        // Scales a short fraction up to microseconds: ".5" is read as 5 and becomes 500000.
        for (int i = count; i < 6; ++i)
            micros *= 10;
    }
    const auto offset = parseOffset(text.substr(at));
    if (!offset)
        return std::nullopt;
    // An offset east of UTC is subtracted: 12:00:00+02:00 is 10:00:00 UTC. A second of 60 simply
    // counts as the first second of the next minute.
    return (naiveSeconds(w) - *offset) * 1'000'000 + micros;
}

std::optional<std::int64_t> parseBoundSeconds(std::string_view text, AmbiguousPick pick)
{
    WallClock w;
    // A second of 60 is refused here, unlike in parseTimestamp.
    if (!parseWallClock(text, w) || w.second == 60)
        return std::nullopt;
    if (text.size() > 19) {
        const auto offset = parseOffset(text.substr(19));
        if (!offset)
            return std::nullopt;
        return naiveSeconds(w) - *offset;
    }
    // Both readings of the wall-clock time (standard and daylight) that round-trip are
    // candidates; none round-trips inside a skipped hour.
    std::vector<std::int64_t> candidates;
    std::int64_t fallback = 0;
    // Asks mktime for the standard and the daylight reading in turn. In an hour repeated when
    // -04:00 falls back to -05:00, 01:30 gives both 05:30 and 06:30 UTC.
    for (int isDst : {0, 1}) {
        std::tm tm{};
        tm.tm_year = w.year - 1900;
        tm.tm_mon = w.month - 1;
        tm.tm_mday = w.day;
        tm.tm_hour = w.hour;
        tm.tm_min = w.minute;
        tm.tm_sec = w.second;
        tm.tm_isdst = isDst;
        const std::time_t t = std::mktime(&tm);
        if (t == static_cast<std::time_t>(-1) && errno == EOVERFLOW)
            continue;
        if (isDst == 0)
            fallback = t;
        // mktime shifts a time that does not exist under the requested reading instead of failing,
        // so only converting back shows whether the result still names the wall clock asked for.
        std::tm back{};
        if (!localtime_r(&t, &back))
            continue;
        if (back.tm_year == w.year - 1900 && back.tm_mon == w.month - 1 && back.tm_mday == w.day
            && back.tm_hour == w.hour && back.tm_min == w.minute && back.tm_sec == w.second)
            candidates.push_back(t);
    }
    if (candidates.empty()) {
        // A skipped time: read with the offset in force before the change, which lands after it.
        const std::int64_t naive = naiveSeconds(w);
        // The naive count is off from the true instant by the zone offset, which is less than a
        // day, so going back a full day lands before the change. For 02:30 skipped between -05:00
        // and -04:00, the old offset gives 07:30 UTC, which is 03:30 local.
        const std::time_t before = static_cast<std::time_t>(naive - 86400);
        std::tm tm{};
        if (!localtime_r(&before, &tm))
            return fallback;
        return naive - tm.tm_gmtoff;
    }
    // With a single candidate, or two equal ones, both picks give the same answer.
    std::int64_t best = candidates.front();
    for (auto c : candidates)
        best = pick == AmbiguousPick::earlier ? std::min(best, c) : std::max(best, c);
    return best;
}

// The last character is the unit and everything before it must be digits: "90m" gives 90 * 60 *
// 1,000,000 = 5,400,000,000.
std::optional<std::int64_t> parseLastDuration(std::string_view text)
{
    if (text.size() < 2 || text.size() > 12)
        return std::nullopt;
    std::int64_t n = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        n = n * 10 + (text[i] - '0');
    }
    if (n < 1)
        return std::nullopt;
    switch (text.back()) {
    case 'd':
        return n * 86400 * 1'000'000;
    case 'h':
        return n * 3600 * 1'000'000;
    case 'm':
        return n * 60 * 1'000'000;
    default:
        return std::nullopt;
    }
}

void LocalTimeFormatter::append(std::string &out, std::int64_t timeMicros)
{
    // Division rounds toward zero, so times before the epoch are adjusted to keep the fraction
    // positive: -1 becomes second -1 with 999999 microseconds.
    std::int64_t second = timeMicros / 1'000'000;
    std::int64_t micros = timeMicros % 1'000'000;
    if (micros < 0) {
        micros += 1'000'000;
        --second;
    }
    // The initial INT64_MIN can't equal a second, since the division by a million keeps seconds
    // far smaller, so the first call fills the cache.
    if (second != cachedSecond) {
        const auto t = static_cast<std::time_t>(second);
        std::tm tm{};
        localtime_r(&t, &tm);
        // The offset is written in whole minutes, which readers take it in: a zone whose offset
        // has seconds as well (local mean time before standard time, such as -04:56:02) would
        // read back off by those seconds, so such an instant is written in UTC. So is one whose
        // local year has no four digits.
        if (tm.tm_gmtoff % 60 != 0 || tm.tm_year + 1900 < 0 || tm.tm_year + 1900 > 9999)
            gmtime_r(&t, &tm);
        // Writes from the right with leading zeros and without a terminator: 7 in width 2 becomes
        // "07".
        auto put = [](char *at, long value, int width) {
            for (int i = width - 1; i >= 0; --i) {
                at[i] = static_cast<char>('0' + value % 10);
                value /= 10;
            }
        };
        put(prefix, (tm.tm_year + 1900) % 10000, 4);
        prefix[4] = '-';
        put(prefix + 5, tm.tm_mon + 1, 2);
        prefix[7] = '-';
        put(prefix + 8, tm.tm_mday, 2);
        prefix[10] = ' ';
        put(prefix + 11, tm.tm_hour, 2);
        prefix[13] = ':';
        put(prefix + 14, tm.tm_min, 2);
        prefix[16] = ':';
        put(prefix + 17, tm.tm_sec, 2);
        // After the switch to UTC this is 0 and gives "+0000". The sign is written first and the
        // digits come from the absolute value: -12600 gives "-0330".
        long off = tm.tm_gmtoff;
        offset[0] = off < 0 ? '-' : '+';
        if (off < 0)
            off = -off;
        put(offset + 1, (off / 3600) % 100, 2);
        put(offset + 3, (off / 60) % 60, 2);
        cachedSecond = second;
    }
    char fraction[7];
    fraction[0] = '.';
    long m = static_cast<long>(micros);
    for (int i = 6; i >= 1; --i) {
        fraction[i] = static_cast<char>('0' + m % 10);
        m /= 10;
    }
    out.append(prefix, 19);
    out.append(fraction, 7);
    out.append(offset, 5);
}

} // namespace quillmere::logtool
