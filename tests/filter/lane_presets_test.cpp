/*
 * Checks that the built-in lane sets and lanes made from specs come out with the expected titles,
 * colours, order, limits and predicates. Each spec's field settings are compiled into the
 * predicate string that the lane carries, and the tests compare that string with compiledPredicate
 * or with literal text. The limit passed in is normalised on the way, and each call must yield
 * lanes with new IDs.
 */
#include "filter/LanePresets.h"

#include "filter/PredicateCompiler.h"

#include <gtest/gtest.h>

TEST(LanePresets, FixedSets)
{
    // The limit the settings give is taken as an offered limit.
    const QList<LaneModel> lanes = LanePresets::defaultLanes(4200);
    // Stops here if a lane is missing, since fixed positions are read below.
    ASSERT_EQ(lanes.size(), 2);
    EXPECT_EQ(lanes[0].title, "All");
    EXPECT_EQ(lanes[0].colorHex, "#0090ff");
    EXPECT_EQ(lanes[0].matchMode, MatchMode::All);
    EXPECT_EQ(lanes[0].predicate, "TRUEPREDICATE");
    EXPECT_EQ(lanes[1].title, "Errors & Faults");
    EXPECT_EQ(lanes[1].colorHex, laneColorHex(LaneColorPreset::Orange));
    EXPECT_EQ(
        lanes[1].fieldConfig.messageTypes, (QList<LogLevel>{LogLevel::Error, LogLevel::Fault}));
    // The stored string and the field settings describe the same filter twice, so they have to
    // agree.
    EXPECT_EQ(lanes[1].predicate, compiledPredicate(lanes[1].fieldConfig));
    for (qsizetype i = 0; i < lanes.size(); ++i) {
        EXPECT_EQ(lanes[i].order, i);
        EXPECT_EQ(lanes[i].width, 336);
        EXPECT_TRUE(lanes[i].isVisible);
        EXPECT_FALSE(lanes[i].isPaused);
        EXPECT_TRUE(lanes[i].fieldConfig.logLevelsCompact);
        EXPECT_EQ(lanes[i].timestampFormat, TimestampFormat::Time);
        // 4200 is not an offered limit; the nearest one, 4000, is stored.
        EXPECT_EQ(lanes[i].retentionHistoryLimit, 4000);
    }
    const QList<LaneModel> again = LanePresets::defaultLanes(4200);
    // Lane buffers are keyed by ID, so sets created twice must not share IDs, or their lanes would
    // share a buffer.
    EXPECT_NE(again[0].id, lanes[0].id);
    EXPECT_NE(again[0].id, again[1].id);

    const QList<LaneModel> networking = LanePresets::networkingLanes(4200);
    ASSERT_EQ(networking.size(), 4);
    const QStringList titles{"All", "HTTP", "WIFI", "Errors"};
    const LaneColorPreset presets[] = {LaneColorPreset::Blue, LaneColorPreset::Green,
        LaneColorPreset::Purple, LaneColorPreset::Amber};
    for (qsizetype i = 0; i < networking.size(); ++i) {
        EXPECT_EQ(networking[i].title, titles[i]);
        EXPECT_EQ(networking[i].colorHex, laneColorHex(presets[i]));
        EXPECT_EQ(networking[i].order, i);
    }
    EXPECT_EQ(networking[1].fieldConfig.subsystem, "com.apple.CFNetwork");
    EXPECT_EQ(networking[2].fieldConfig.subsystem, "com.apple.wifi or com.apple.WiFiManager");
    EXPECT_EQ(networking[2].predicate, compiledPredicate(networking[2].fieldConfig));
    EXPECT_EQ(networking[3].fieldConfig.messageTypes, QList<LogLevel>{LogLevel::Error});

    const FieldConfig example = LanePresets::networkingExample();
    FieldConfig expected;
    expected.logLevelsCompact = true;
    expected.subsystem = QStringLiteral(
        "com.apple.network or com.apple.CFNetwork or com.apple.wifi or com.apple.WiFiManager");
    EXPECT_EQ(example, expected);
}

// Covers three kinds of spec: a raw predicate, a message filter and no condition at all.
TEST(LanePresets, SpecsInRawModeAndWithAMessage)
{
    FieldConfig raw;
    raw.usesRawPredicate = true;
    raw.rawPredicate = QStringLiteral("  subsystem == \u201Ccom.example\u201D \n");
    FieldConfig message;
    message.messageContains = QStringLiteral("timeout or retry");
    const QList<LaneModel> lanes = LanePresets::starterLanes(
        {
            {QStringLiteral("Raw"), LaneColorPreset::Teal, raw, MatchMode::Filtered},
            {QStringLiteral("Message"), LaneColorPreset::Red, message, MatchMode::Filtered},
            {QStringLiteral("Nothing"), LaneColorPreset::Grass, FieldConfig(), MatchMode::Filtered},
        },
        1000);
    // The surrounding blanks and the line break are trimmed and the curly quotes become straight
    // ones, so the stored text is already in normal form.
    EXPECT_EQ(lanes[0].predicate, "subsystem == \"com.example\"");
    EXPECT_EQ(lanes[0].localSearchText, "");
    // The message condition is also copied to the lane's local search text, while the raw lane's
    // stays empty.
    EXPECT_EQ(lanes[1].localSearchText, "timeout or retry");
    EXPECT_EQ(lanes[1].colorHex, "#EE2411");
    // A filtered lane without conditions matches nothing, rather than everything.
    EXPECT_EQ(lanes[2].predicate, "FALSEPREDICATE");
    EXPECT_EQ(lanes[2].colorHex, "#5CB85C");
}
