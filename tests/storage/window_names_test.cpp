/*
 * Pins the text rules for window names and stored dates: reading the number after a name prefix,
 * building a duplicate's name, and writing and reading UTC timestamps. The tables pair each input
 * with its result, and std::nullopt means the text is refused.
 */
#include "storage/IsoDate.h"
#include "storage/WindowNames.h"

#include <gtest/gtest.h>

namespace {

TEST(NumericNameSuffix, ReadsOnlyAPositiveDecimalNumberAfterTheExactPrefix)
{
    // The largest accepted number is the qint64 maximum; one more overflows and is refused instead
    // of wrapping. Leading zeros are fine if the value is positive, so 007 is 7 but 000 is
    // refused.
    const std::vector<std::pair<QString, std::optional<qint64>>> cases = {
        {"Untitled Window 12", 12},
        {"Untitled Window 007", 7},
        {"Untitled Window 9223372036854775807", 9223372036854775807LL},
        {"Untitled Window 9223372036854775808", std::nullopt},
        {"Untitled Window 99999999999999999999", std::nullopt},
        {"Untitled Window ", std::nullopt},
        {"Untitled Window", std::nullopt},
        {"Untitled Window 0", std::nullopt},
        {"Untitled Window 000", std::nullopt},
        {"Untitled Window 1a", std::nullopt},
        {"Untitled Window -1", std::nullopt},
        {"Untitled Window +1", std::nullopt},
        {"Untitled Window  1", std::nullopt},
        {"Untitled Window 1 ", std::nullopt},
        {QString::fromUtf8("Untitled Window \u0663"), std::nullopt}, // Arabic-Indic three
        {"untitled window 1", std::nullopt},
        {"My Untitled Window 1", std::nullopt},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(numericNameSuffix(name, WindowNames::untitledPrefix), expected)
            << name.toStdString();
}

TEST(DuplicateWindowName, AppendsTheSuffixToTheBaseUnchanged)
{
    EXPECT_EQ(duplicateWindowName("Build Logs", 2), "Build Logs (Duplicate 2)");
    // An existing suffix is not parsed or replaced, so suffixes can pile up.
    EXPECT_EQ(duplicateWindowName("Build Logs (Duplicate 1)", 1),
        "Build Logs (Duplicate 1) (Duplicate 1)");
    EXPECT_EQ(duplicateWindowName("", 10), " (Duplicate 10)");
}

TEST(IsoDate, WritesUtcWholeSeconds)
{
    using namespace std::chrono;
    const auto point = IsoDate::TimePoint{sys_days{2026y / 12 / 18} + 9h + 5min + 7s + 999999us};
    EXPECT_EQ(IsoDate::format(point), "2026-12-18T09:05:07Z");
    EXPECT_EQ(IsoDate::format(IsoDate::TimePoint{}), "1970-01-01T00:00:00Z");
    // Half a second before the epoch rounds down to 23:59:59; cutting toward zero would give
    // 1970-01-01T00:00:00Z.
    const auto before = IsoDate::TimePoint{sys_days{1969y / 12 / 31} + 23h + 59min + 59s + 500ms};
    EXPECT_EQ(IsoDate::format(before), "1969-12-31T23:59:59Z");
}

TEST(IsoDate, ReadsTheWrittenFormFractionsAndOffsetsOnly)
{
    using namespace std::chrono;
    const auto base = IsoDate::TimePoint{sys_days{2026y / 12 / 18} + 9h + 5min + 7s};
    // Offsets are taken off to reach UTC: 10:05:07+01:00 is 09:05:07Z. Digits past microseconds
    // are dropped, so .1234567 becomes 123456us. A zone is required, and a numeric offset needs
    // its colon.
    const std::vector<std::pair<QString, std::optional<IsoDate::TimePoint>>> cases = {
        {"2026-12-18T09:05:07Z", base},
        {"2026-12-18T09:05:07.25Z", base + 250ms},
        {"2026-12-18T09:05:07.1234567Z", base + 123456us},
        {"2026-12-18T10:05:07+01:00", base},
        {"2026-12-18T04:05:07-05:00", base},
        {"2026-12-18T09:05:07", std::nullopt},
        {"2026-12-18 09:05:07Z", std::nullopt},
        {"2026-12-18T09:05:07.Z", std::nullopt},
        {"2026-02-30T09:05:07Z", std::nullopt},
        {"2026-12-18T24:00:00Z", std::nullopt},
        {"2026-12-18T09:05:07+0100", std::nullopt},
        {"2026-12-18T09:05:07Zjunk", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(IsoDate::parse(text), expected) << text.toStdString();
}

} // namespace
