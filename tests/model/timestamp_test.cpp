/*
 * These tests check the path from timestamp text to a time point and back to display text, and the
 * names that select the display format. Parsing must depend only on the offset written in the
 * text, while display must depend only on the process's zone, so both are run under zones switched
 * through the TZ variable. Expected instants are built from UTC calendar arithmetic, which keeps
 * them independent of the zone under test. A zone switch has to be in scope before the call it is
 * meant to affect, and it ends with its block.
 */
#include "model/LogEvent.h"
#include "model/TimestampFormat.h"
#include "model/TimestampParser.h"
#include "model/TimestampText.h"

#include <QJsonValue>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace std::chrono;

namespace {

// Switches the process's zone for one test and restores it afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone)
    {
        // The old value is copied into a string because the setenv below may invalidate the
        // pointer that getenv returned.
        if (const char *old = std::getenv("TZ"))
            previous = old;
        setenv("TZ", zone, 1);
        // The C library keeps its own zone state, and tzset makes it read TZ again.
        tzset();
    }
    ~ScopedTimeZone()
    {
        // A variable that was unset is removed again instead of being set to an empty string,
        // since those two states can select different zones.
        if (previous)
            setenv("TZ", previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> previous;
};

// One zone has no offset and the other has one that changes with the season, so a result that
// leaned on the machine zone would differ between them.
constexpr const char *zones[] = {"UTC", "America/New_York"};

LogTimePoint utc(sys_days day, microseconds sinceMidnight)
{
    return LogTimePoint{day} + sinceMidnight;
}

} // namespace

TEST(TimestampParser, OffsetInTheTextDecidesWhateverTheMachineZone)
{
    // Each of the first seven rows names this same instant: 13:45 at +05:30 is 08:15 UTC, and
    // 23:15 on the 17th at -09:00 is 08:15 on the 18th.
    const LogTimePoint at0815 = utc(2026y / 12 / 18, 8h + 15min + 2s + 123456us);
    struct Case {
        const char *text;
        std::optional<LogTimePoint> expected;
    };
    // The 1970 row lands one microsecond before the epoch, so negative counts must survive
    // parsing. The rejected rows require exactly six fractional digits, a real calendar date,
    // hours below 24, offset minutes below 60, an upper-case Z and nothing after the zone.
    const Case cases[] = {
        {"2026-12-18 09:15:02.123456+0100", at0815},
        {"2026-12-18 09:15:02.123456+01:00", at0815},
        {"2026-12-18 08:15:02.123456Z", at0815},
        {"2026-12-18 08:15:02.123456+0000", at0815},
        {"2026-12-18 03:15:02.123456-0500", at0815},
        {"2026-12-18 13:45:02.123456+05:30", at0815},
        {"2026-12-17 23:15:02.123456-09:00", at0815},
        {"2024-02-29 00:00:00.000000Z", utc(2024y / 2 / 29, 0us)},
        {"1970-01-01 00:59:59.999999+0100", utc(1969y / 12 / 31, 23h + 59min + 59s + 999999us)},
        {"2026-12-18 09:15:02.123456", std::nullopt}, // no zone
        {"2026-12-18 09:15:02.123456 +0100", std::nullopt}, // blank before the zone
        {"2026-12-18 09:15:02.12345+0100", std::nullopt}, // five fractional digits
        {"2026-12-18 09:15:02.1234567+0100", std::nullopt}, // seven
        {"2026-12-18 09:15:02+0100", std::nullopt},
        {"2026-12-18T09:15:02.123456+0100", std::nullopt},
        {"2026-13-18 09:15:02.123456+0100", std::nullopt},
        {"2025-02-29 09:15:02.123456+0100", std::nullopt},
        {"2026-04-31 09:15:02.123456+0100", std::nullopt},
        {"2026-12-18 24:00:00.000000+0100", std::nullopt},
        {"2026-12-18 09:60:02.123456+0100", std::nullopt},
        {"2026-12-18 09:15:60.123456+0100", std::nullopt},
        {"2026-12-18 09:15:02.123456+0160", std::nullopt},
        {"2026-12-18 09:15:02.123456+01", std::nullopt},
        {"2026-12-18 09:15:02.123456+01:0", std::nullopt},
        {"2026-12-18 09:15:02.123456z", std::nullopt},
        {"2026-12-18 09:15:02.123456Z ", std::nullopt},
        {"2026-12-18 09:15:02.12345x+0100", std::nullopt},
        {"", std::nullopt},
    };
    for (const char *zone : zones) {
        ScopedTimeZone scoped(zone);
        for (const Case &c : cases) {
            // Both overloads, for bytes and for QString, must give the same answer on every row.
            EXPECT_EQ(TimestampParser::parse(std::string_view(c.text)), c.expected)
                << zone << " " << c.text;
            EXPECT_EQ(TimestampParser::parse(QString::fromLatin1(c.text)), c.expected)
                << zone << " " << c.text;
        }
    }
}

TEST(TimestampText, ShowsMillisecondsInTheMachineZone)
{
    struct Case {
        const char *zone;
        LogTimePoint time;
        const char *time_;
        const char *dateTime;
    };
    const LogTimePoint winter = utc(2026y / 12 / 18, 8h + 15min + 2s + 123456us);
    // Rounding to milliseconds would turn this into 12:00:01.000.
    const LogTimePoint summerLate = utc(2026y / 7 / 1, 12h + 999999us);
    const LogTimePoint newYear = utc(2026y / 1 / 1, 2h + 30min + 500us);
    // This is 500 microseconds before the epoch. Cutting towards zero would show midnight of
    // 1970-01-01, so the fraction must be floored to .999 of the second before.
    const LogTimePoint beforeEpoch = utc(1969y / 12 / 31, 23h + 59min + 59s + 999500us);
    // New York moves its clocks forward at 07:00 UTC on this day, so one millisecond separates
    // 01:59:59.999 from 03:00:00.000.
    const LogTimePoint beforeShift = utc(2026y / 3 / 8, 6h + 59min + 59s + 999000us);
    const LogTimePoint afterShift = utc(2026y / 3 / 8, 7h);
    const Case cases[] = {
        {"UTC", winter, "08:15:02.123", "2026-12-18 08:15:02.123"},
        {"America/New_York", winter, "03:15:02.123", "2026-12-18 03:15:02.123"},
        // Fractions are cut, never rounded up into the next second.
        {"UTC", summerLate, "12:00:00.999", "2026-07-01 12:00:00.999"},
        {"America/New_York", summerLate, "08:00:00.999", "2026-07-01 08:00:00.999"},
        {"America/New_York", newYear, "21:30:00.000", "2025-12-31 21:30:00.000"},
        {"UTC", beforeEpoch, "23:59:59.999", "1969-12-31 23:59:59.999"},
        {"America/New_York", beforeEpoch, "18:59:59.999", "1969-12-31 18:59:59.999"},
        {"America/New_York", beforeShift, "01:59:59.999", "2026-03-08 01:59:59.999"},
        {"America/New_York", afterShift, "03:00:00.000", "2026-03-08 03:00:00.000"},
    };
    for (const Case &c : cases) {
        ScopedTimeZone scoped(c.zone);
        EXPECT_EQ(timestampText(c.time, TimestampFormat::None), "");
        EXPECT_EQ(timestampText(c.time, TimestampFormat::Time), c.time_) << c.zone;
        EXPECT_EQ(timestampText(c.time, TimestampFormat::DateTime), c.dateTime) << c.zone;
    }
}

TEST(TimestampText, EntryTextIgnoresTheOffsetTheToolWrote)
{
    // 17:15 at +09:00 and 09:15 at +0100 are both 08:15 UTC, so the two entries must show the same
    // text.
    const auto tokyo = LogEvent::fromNdjsonLine(
        R"({"messageType":"Info","timestamp":"2026-12-18 17:15:02.123456+09:00"})");
    const auto berlin = LogEvent::fromNdjsonLine(
        R"({"messageType":"Info","timestamp":"2026-12-18 09:15:02.123456+0100"})");
    ASSERT_TRUE(tokyo && berlin);
    // The entries are parsed once, before the zone changes, so the zone has to be applied when the
    // text is made and not when the line is read.
    for (const auto &[zone, expected] :
        {std::pair{"UTC", "08:15:02.123"}, std::pair{"America/New_York", "03:15:02.123"}}) {
        ScopedTimeZone scoped(zone);
        EXPECT_EQ(timestampText(*tokyo, TimestampFormat::Time), expected);
        EXPECT_EQ(timestampText(*berlin, TimestampFormat::Time), expected);
        // The search text leads with the same text the lane shows.
        EXPECT_TRUE(tokyo->searchText(TimestampFormat::Time).startsWith(QString(expected) + " "));
    }
}

TEST(TimestampFormatNames, RawValuesAreExact)
{
    // Matching is case-sensitive: a spelling that differs only in case yields no format instead of
    // a default.
    EXPECT_EQ(timestampFormatFromRawValue(u"dateTime"), TimestampFormat::DateTime);
    EXPECT_EQ(timestampFormatFromRawValue(u"datetime"), std::nullopt);
    EXPECT_EQ(timestampFormatFromRawValue(u"None"), std::nullopt);
    for (TimestampFormat format : allTimestampFormats) {
        EXPECT_EQ(timestampFormatFromRawValue(rawValue(format)), format);
        EXPECT_EQ(timestampFormatFromJson(toJson(format)), format);
    }
    // A string in the wrong case, a number and a JSON null each give an empty optional.
    EXPECT_FALSE(timestampFormatFromJson(QJsonValue("Time")));
    EXPECT_FALSE(timestampFormatFromJson(QJsonValue(1)));
    EXPECT_FALSE(timestampFormatFromJson(QJsonValue()));
}
