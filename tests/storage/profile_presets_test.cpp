/*
 * Tests the ready-made window states used for profiling: a firehose window, a blank one and a
 * synthetic load with sixteen lanes. The fields they have in common are checked by one helper, so
 * each test adds only what sets its preset apart, such as the name, the use of the global stream
 * and the lanes. The last test makes every preset twice to show that ids are not shared.
 */
#include "storage/AppSettings.h"
#include "storage/ProfileScenario.h"
#include "storage/WindowState.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Uses EXPECT throughout, so one run reports every field that is wrong and the calling test still
// goes on.
void expectCommonFields(const WindowState &s)
{
    EXPECT_EQ(s.formatVersion, 5);
    EXPECT_FALSE(s.id.isNull());
    EXPECT_EQ(s.createdAt, s.updatedAt);
    EXPECT_EQ(s.createdAt, s.lastOpenedAt);
    // The state was made a moment before this check, so the time is compared with a minute to
    // spare; the two checks above need exact equality, which one shared time value gives.
    EXPECT_LE(std::chrono::abs(IsoDate::now() - s.createdAt), std::chrono::minutes(1));
    EXPECT_TRUE(s.wasOpenAtQuit);
    EXPECT_FALSE(s.isSavedLayout);
    EXPECT_FALSE(s.isPaused);
    EXPECT_EQ(s.streamLevel, "debug");
    EXPECT_EQ(s.logSource, SessionLogSource::host);
    // The values are joined with "or", so a single one that is set fails the check.
    EXPECT_FALSE(s.logArchivePath || s.simulatorDeviceID || s.simulatorDeviceName
        || s.simulatorRuntime || s.windowFrame);
    EXPECT_EQ(s.baseFieldConfig, FieldConfig::empty());
    // This predicate matches nothing, so the window's base does not select any entries by itself.
    EXPECT_EQ(s.basePredicate, "FALSEPREDICATE");
}

// Gives the titles in the order the lanes are stored, so comparing the lists checks order and
// count too.
QStringList titles(const WindowState &s)
{
    QStringList out;
    for (const LaneModel &lane : s.lanes)
        out << lane.title;
    return out;
}

TEST(ProfilePresets, FirehoseAndBlank)
{
    const WindowState firehose = firehoseWindowState();
    expectCommonFields(firehose);
    EXPECT_EQ(firehose.name, "Profile: Firehose UI");
    EXPECT_TRUE(firehose.baseUsesGlobalLogStream);
    EXPECT_EQ(titles(firehose), QStringList({"All", "Errors & Faults"}));

    const WindowState blank = blankWindowState();
    expectCommonFields(blank);
    EXPECT_EQ(blank.name, "Profile: Blank (no stream)");
    // Apart from the name, this flag is what the test expects to differ from the firehose window;
    // the lane titles are the same.
    EXPECT_FALSE(blank.baseUsesGlobalLogStream);
    EXPECT_EQ(titles(blank), QStringList({"All", "Errors & Faults"}));
}

TEST(ProfilePresets, SyntheticLoadLanes)
{
    const WindowState s = syntheticLoadWindowState();
    expectCommonFields(s);
    EXPECT_EQ(s.name, "Stress Session");
    EXPECT_FALSE(s.baseUsesGlobalLogStream);
    // Must stop the test on failure, because the code below indexes a sixteen-row table by lane
    // and reads lanes up to number 14 directly.
    ASSERT_EQ(s.lanes.size(), 16);

    struct Row {
        const char *title;
        // A null colour means that the lane's colour is not checked, not that the lane has none.
        const char *storedColor;
        MatchMode matchMode;
    };
    const std::vector<Row> rows = {
        {"All", nullptr, MatchMode::All},
        {"HTTP", nullptr, MatchMode::Filtered},
        {"WIFI", nullptr, MatchMode::Filtered},
        {"Errors", nullptr, MatchMode::Filtered},
        {"Bluetooth", "#0090ff", MatchMode::Filtered},
        {"Network", "#f76b15", MatchMode::Filtered},
        {"Defaults", "#8b8d98", MatchMode::Filtered},
        {"Launch", "#8b8d98", MatchMode::Filtered},
        {"RunningBoard", "#ab4aba", MatchMode::Filtered},
        {"FinderProc", "#5CB85C", MatchMode::Filtered},
        {"Fault", "#e54d2e", MatchMode::Filtered},
        {"Debug", "#00a2c7", MatchMode::Filtered},
        {"Fixture", "#e54666", MatchMode::Filtered},
        {"All B", "#8b8d98", MatchMode::All},
        {"Message", "#3e63dd", MatchMode::Filtered},
        {"Wide Apple", "#5CB85C", MatchMode::Filtered},
    };
    for (qsizetype i = 0; i < s.lanes.size(); ++i) {
        const LaneModel &lane = s.lanes[i];
        const Row &row = rows[size_t(i)];
        SCOPED_TRACE(row.title);
        EXPECT_EQ(lane.title, QString::fromUtf8(row.title));
        EXPECT_EQ(lane.order, i);
        // The first four lanes are wider: Errors at index 3 has 336, and Bluetooth at index 4 has
        // 280.
        EXPECT_EQ(lane.width, i < 4 ? 336.0 : 280.0);
        EXPECT_EQ(lane.matchMode, row.matchMode);
        if (row.storedColor) {
            // Both sides are put in lower case, because the table mixes spellings such as
            // "#5CB85C" and "#0090ff".
            EXPECT_EQ(lane.colorHex.toLower(), QString::fromLatin1(row.storedColor).toLower());
        }
        EXPECT_TRUE(lane.isVisible);
        EXPECT_FALSE(lane.isPaused);
        EXPECT_EQ(lane.timestampFormat, TimestampFormat::Time);
        EXPECT_TRUE(lane.fieldConfig.logLevelsCompact);
        EXPECT_FALSE(lane.fieldConfig.usesRawPredicate);
        EXPECT_FALSE(lane.fieldConfig.categoryWholeWordMatch);
        // Compared with the current setting instead of a fixed number, since the user's stored
        // default decides it.
        EXPECT_EQ(lane.retentionHistoryLimit, AppSettings::currentDefaultLaneHistoryLimit());
        // A filtered lane whose predicate matches everything would behave like an "All" lane, so
        // that value is ruled out.
        if (row.matchMode == MatchMode::Filtered) {
            EXPECT_NE(lane.predicate, "TRUEPREDICATE");
        }
    }
    EXPECT_EQ(s.lanes[13].predicate, "TRUEPREDICATE");
    // The search word must be in both places: the lane's local search and the message field of its
    // configuration.
    EXPECT_EQ(s.lanes[14].localSearchText, "event");
    EXPECT_EQ(s.lanes[14].fieldConfig.messageContains, "event");
    EXPECT_TRUE(s.lanes[4].predicate.contains("com.apple.bluetooth"));
    EXPECT_TRUE(s.lanes[9].predicate.contains("Finder"));
    EXPECT_EQ(s.lanes[10].fieldConfig.messageTypes, QList<LogLevel>({LogLevel::Fault}));
    EXPECT_EQ(s.lanes[13].title.size(), 5);
}

TEST(ProfilePresets, EveryCallMakesNewIdentities)
{
    // The presets are listed as plain functions with the same signature, which lets one loop call
    // them all.
    for (auto make : {firehoseWindowState, syntheticLoadWindowState, blankWindowState}) {
        const WindowState a = make();
        const WindowState b = make();
        EXPECT_NE(a.id, b.id);
        QSet<QUuid> laneIDs;
        for (const auto &lane : a.lanes + b.lanes)
            laneIDs.insert(lane.id);
        // The set drops duplicates, so the sizes agree only if all lane ids differ, within one
        // window and between the two. For the synthetic load that means 16 + 16 = 32 ids.
        EXPECT_EQ(laneIDs.size(), a.lanes.size() + b.lanes.size());
    }
}

} // namespace
