/*
 * Converts between time points and ISO 8601 text. The parser walks the text with one shared
 * position: each helper tests what comes next and moves on only if it fits, so the chain of calls
 * in parse() spells out the format from left to right and stops at the first mismatch. Calendar
 * and clock ranges are checked once the whole text is consumed, and the zone offset is then taken
 * off to reach UTC.
 */
#include "storage/IsoDate.h"

namespace {

using namespace std::chrono;

// Takes exactly count ASCII digits; on failure neither pos nor out has changed. "07" gives 0, then
// 0 * 10 + 7 = 7.
bool readDigits(QStringView text, qsizetype &pos, int count, int &out)
{
    if (pos + count > text.size())
        return false;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text.at(pos + i);
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    pos += count;
    out = value;
    return true;
}

bool expect(QStringView text, qsizetype &pos, char16_t c)
{
    if (pos >= text.size() || text.at(pos) != c)
        return false;
    ++pos;
    return true;
}

} // namespace

namespace IsoDate {

QString format(TimePoint time)
{
    // floor() rounds towards the past also before 1970: half a second before the epoch becomes
    // 23:59:59 of the previous day. A plain cast would round it up to the epoch.
    const auto secondsPoint = floor<seconds>(time);
    const auto dayPoint = floor<days>(secondsPoint);
    const year_month_day ymd{dayPoint};
    const hh_mm_ss hms{secondsPoint - dayPoint};
    return QStringLiteral("%1-%2-%3T%4:%5:%6Z")
        .arg(int(ymd.year()), 4, 10, QLatin1Char('0'))
        .arg(unsigned(ymd.month()), 2, 10, QLatin1Char('0'))
        .arg(unsigned(ymd.day()), 2, 10, QLatin1Char('0'))
        .arg(hms.hours().count(), 2, 10, QLatin1Char('0'))
        .arg(hms.minutes().count(), 2, 10, QLatin1Char('0'))
        .arg(hms.seconds().count(), 2, 10, QLatin1Char('0'));
}

std::optional<TimePoint> parse(QStringView text)
{
    qsizetype pos = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!readDigits(text, pos, 4, y) || !expect(text, pos, u'-') || !readDigits(text, pos, 2, mo)
        || !expect(text, pos, u'-') || !readDigits(text, pos, 2, d) || !expect(text, pos, u'T')
        || !readDigits(text, pos, 2, h) || !expect(text, pos, u':') || !readDigits(text, pos, 2, mi)
        || !expect(text, pos, u':') || !readDigits(text, pos, 2, s))
        return std::nullopt;
    std::int64_t micros = 0;
    if (pos < text.size() && text.at(pos) == u'.') {
        ++pos;
        int digits = 0;
        while (pos < text.size() && text.at(pos) >= u'0' && text.at(pos) <= u'9') {
            // Digits after the sixth are consumed and counted but not used: ".1234567" gives
            // 123456.
            if (digits < 6)
                micros = micros * 10 + (text.at(pos).unicode() - u'0');
            ++digits;
            ++pos;
        }
        if (digits == 0)
            return std::nullopt;
        // Short fractions are scaled up to microseconds: ".5" reads as 5 and is multiplied by ten
        // five times, giving 500000.
        for (int i = digits; i < 6; ++i)
            micros *= 10;
    }
    int offsetMinutes = 0;
    if (pos < text.size() && text.at(pos) == u'Z') {
        ++pos;
    } else if (pos < text.size() && (text.at(pos) == u'+' || text.at(pos) == u'-')) {
        const int sign = text.at(pos) == u'-' ? -1 : 1;
        ++pos;
        int oh = 0, om = 0;
        if (!readDigits(text, pos, 2, oh) || !expect(text, pos, u':')
            || !readDigits(text, pos, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        // Local time is ahead of UTC for a plus sign, so the offset is subtracted below:
        // 12:00+02:30 has offset 150 and becomes 09:30 UTC.
        offsetMinutes = sign * (oh * 60 + om);
    } else {
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;
    const year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    // ok() refuses dates such as 30 February. Hour 24 and a leap second written as 60 are refused
    // as well.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    const auto point = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} + microseconds{micros}
        - minutes{offsetMinutes};
    return TimePoint{duration_cast<microseconds>(point.time_since_epoch())};
}

TimePoint now()
{
    return floor<microseconds>(system_clock::now());
}

} // namespace IsoDate
