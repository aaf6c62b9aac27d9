/*
 * Turns fixed-width timestamp text into a UTC time point. Both parse overloads feed one template,
 * which reads bytes or UTF-16 units through the codeAt overloads and hands what follows column 26
 * to zoneOffset. The order of checks matters: length comes first because codeAt does no bounds
 * check, and arithmetic starts only once date, time and zone have passed.
 */
#include "model/TimestampParser.h"

#include <array>
#include <cstddef>

namespace {

using namespace std::chrono;

char32_t codeAt(std::string_view text, std::size_t pos) noexcept
{
    // Going through unsigned char keeps bytes above 127 in 128 to 255 where char is signed,
    // instead of sign-extending them.
    return static_cast<unsigned char>(text[pos]);
}

char32_t codeAt(QStringView text, std::size_t pos) noexcept
{
    return text[static_cast<qsizetype>(pos)].unicode();
}

// Reads count ASCII digits starting at pos; -1 when any of them is not a digit.
template <typename Text> int digits(const Text &text, std::size_t pos, std::size_t count) noexcept
{
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        const char32_t c = codeAt(text, i);
        if (c < U'0' || c > U'9')
            return -1;
        value = value * 10 + static_cast<int>(c - U'0');
    }
    return value;
}

template <typename Text> bool charAt(const Text &text, std::size_t pos, char expected) noexcept
{
    return codeAt(text, pos) == static_cast<char32_t>(expected);
}

// Offset in seconds east of UTC, or nothing when the zone part is malformed.
template <typename Text>
std::optional<int> zoneOffset(const Text &text, std::size_t pos, std::size_t size) noexcept
{
    // Cannot wrap below zero: parseText has already made sure that at least one character follows
    // pos.
    const std::size_t rest = size - pos;
    if (rest == 1 && charAt(text, pos, 'Z'))
        return 0;
    // Only "+HHMM" (5) and "+HH:MM" (6) remain, which keeps the reads below inside the text.
    if (rest != 5 && rest != 6)
        return std::nullopt;
    int sign = 0;
    if (charAt(text, pos, '+'))
        sign = 1;
    else if (charAt(text, pos, '-'))
        sign = -1;
    else
        return std::nullopt;
    const int hours = digits(text, pos + 1, 2);
    std::size_t minutesAt = pos + 3;
    if (rest == 6) {
        if (!charAt(text, pos + 3, ':'))
            return std::nullopt;
        minutesAt = pos + 4;
    }
    const int minutes = digits(text, minutesAt, 2);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        return std::nullopt;
    // "+05:30" gives 19800 and "-0800" gives -28800.
    return sign * (hours * 3600 + minutes * 60);
}

template <typename Text>
std::optional<LogTimePoint> parseText(const Text &text, std::size_t size) noexcept
{
    // "yyyy-MM-dd HH:mm:ss.SSSSSS" is 26 characters; the zone follows.
    constexpr std::size_t fixedLength = 26;
    // Makes every fixed column below readable and leaves at least one character for the zone.
    if (size < fixedLength + 1)
        return std::nullopt;
    constexpr std::array<std::pair<std::size_t, char>, 6> separators{
        {{4, '-'}, {7, '-'}, {10, ' '}, {13, ':'}, {16, ':'}, {19, '.'}}};
    for (const auto &[pos, c] : separators) {
        if (!charAt(text, pos, c))
            return std::nullopt;
    }
    const int yearValue = digits(text, 0, 4);
    const int monthValue = digits(text, 5, 2);
    const int dayValue = digits(text, 8, 2);
    const int hourValue = digits(text, 11, 2);
    const int minuteValue = digits(text, 14, 2);
    const int secondValue = digits(text, 17, 2);
    const int micros = digits(text, 20, 6);
    // The -1 of a failed read must be caught here, since the upper-bound checks that follow would
    // let it through.
    if (yearValue < 0 || monthValue < 0 || dayValue < 0 || hourValue < 0 || minuteValue < 0
        || secondValue < 0 || micros < 0)
        return std::nullopt;
    if (hourValue > 23 || minuteValue > 59 || secondValue > 59)
        return std::nullopt;
    const year_month_day date{year{yearValue}, month{static_cast<unsigned>(monthValue)},
        day{static_cast<unsigned>(dayValue)}};
    // Day counts depend on month and leap year, so 2023-02-29 fails here while 2024-02-29 passes.
    if (!date.ok())
        return std::nullopt;
    const auto offset = zoneOffset(text, fixedLength, size);
    if (!offset)
        return std::nullopt;
    const auto local = sys_days{date} + hours{hourValue} + minutes{minuteValue}
        + seconds{secondValue} + microseconds{micros};
    // The offset is east of UTC, so it is subtracted: 12:00 at +0200 is 10:00 UTC.
    return LogTimePoint{local - seconds{*offset}};
}

} // namespace

std::optional<LogTimePoint> TimestampParser::parse(std::string_view text) noexcept
{
    return parseText(text, text.size());
}

std::optional<LogTimePoint> TimestampParser::parse(QStringView text) noexcept
{
    return parseText(text, static_cast<std::size_t>(text.size()));
}
