/*
 * Tests how settings are loaded from a JSON defaults file, normalised, copied from legacy keys,
 * written back and announced by signals. An AppSettings object reads its values when it is built
 * and keeps them, while each assignment goes to the file at once. The fixture's tests store values
 * first, build the settings and then read the file again through a second UserDefaults. The tests
 * at the end use the static readers, which look up the stored value on each call and need no
 * settings object.
 */
#include "storage/AppSettings.h"
#include "storage/UserDefaults.h"
#include "support/ScopedUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AppSettingsTest : public ::testing::Test {
protected:
    // Must be declared before the defaults, whose file path is made from this folder.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.json")};

    void store(const QString &key, DefaultsValue value)
    {
        ASSERT_TRUE(defaults.set(key, std::move(value)).has_value());
    }
    std::optional<DefaultsValue> stored(const QString &key)
    {
        // A new object is opened on the same file, so the checks see what was really written and
        // not what the fixture's own object remembers.
        return UserDefaults(defaults.filePath()).object(key);
    }
};

TEST_F(AppSettingsTest, FreshDefaults)
{
    AppSettings settings(defaults);
    EXPECT_EQ(settings.appearanceMode(), AppAppearanceMode::dark);
    EXPECT_EQ(settings.logTextSize(), LogTextSize::medium);
    EXPECT_TRUE(settings.showLogFilepath());
    EXPECT_TRUE(settings.statusFooterTipsEnabled());
    EXPECT_EQ(settings.windowReopenPlayState(), WindowReopenPlayState::preserve);
    EXPECT_TRUE(settings.promptIfSimulatorDisconnects());
    EXPECT_FALSE(settings.suppressAllLogsOnDeviceConfirm());
    EXPECT_EQ(settings.defaultLaneHistoryLimit(), 1000);
    EXPECT_FALSE(settings.createNewWindowsWithoutLanes());
    // The file does not exist before this test, so its absence shows that the default values are
    // not stored merely by loading them.
    EXPECT_FALSE(QFile::exists(defaults.filePath())) << "loading writes nothing";
}

TEST_F(AppSettingsTest, StoredValuesLoad)
{
    struct Case {
        QString key;
        DefaultsValue value;
        std::function<bool(const AppSettings &)> check;
    };
    // Enum texts must match in letter case: "Large" gives medium, "Light" gives dark and "playall"
    // gives preserve, while "extraLarge" is accepted as large. Booleans are read loosely: 0 and
    // "NO" are false, 3 and "yes" are true, and "junk" gives false even where the default is true.
    // The history limit takes whole numbers only: 5 is raised to 10, 2500 becomes 2000 and 3000
    // stays, but the text "3000" and the number 3000.5 both give the default of 1000.
    const std::vector<Case> cases = {
        {SettingsKeys::logTextSize, QStringLiteral("extraLarge"),
            [](auto &s) { return s.logTextSize() == LogTextSize::large; }},
        {SettingsKeys::logTextSize, QStringLiteral("Large"),
            [](auto &s) { return s.logTextSize() == LogTextSize::medium; }},
        {SettingsKeys::logTextSize, QStringLiteral("small"),
            [](auto &s) { return s.logTextSize() == LogTextSize::small; }},
        {SettingsKeys::logTextSize, qint64(2),
            [](auto &s) { return s.logTextSize() == LogTextSize::medium; }},
        {SettingsKeys::appearanceMode, QStringLiteral("system"),
            [](auto &s) { return s.appearanceMode() == AppAppearanceMode::system; }},
        {SettingsKeys::appearanceMode, QStringLiteral("Light"),
            [](auto &s) { return s.appearanceMode() == AppAppearanceMode::dark; }},
        {SettingsKeys::windowReopenPlayState, QStringLiteral("pauseAll"),
            [](auto &s) { return s.windowReopenPlayState() == WindowReopenPlayState::pauseAll; }},
        {SettingsKeys::windowReopenPlayState, QStringLiteral("preserve"),
            [](auto &s) { return s.windowReopenPlayState() == WindowReopenPlayState::preserve; }},
        {SettingsKeys::windowReopenPlayState, QStringLiteral("playall"),
            [](auto &s) { return s.windowReopenPlayState() == WindowReopenPlayState::preserve; }},
        {SettingsKeys::showLogFilepath, false, [](auto &s) { return !s.showLogFilepath(); }},
        {SettingsKeys::showLogFilepath, qint64(0), [](auto &s) { return !s.showLogFilepath(); }},
        {SettingsKeys::showLogFilepath, QStringLiteral("NO"),
            [](auto &s) { return !s.showLogFilepath(); }},
        {SettingsKeys::statusFooterTipsEnabled, QStringLiteral("junk"),
            [](auto &s) { return !s.statusFooterTipsEnabled(); }},
        {SettingsKeys::promptIfSimulatorDisconnects, false,
            [](auto &s) { return !s.promptIfSimulatorDisconnects(); }},
        {SettingsKeys::suppressAllLogsOnDeviceConfirm, qint64(3),
            [](auto &s) { return s.suppressAllLogsOnDeviceConfirm(); }},
        {SettingsKeys::suppressAllLogsOnDeviceConfirm, QStringLiteral("yes"),
            [](auto &s) { return s.suppressAllLogsOnDeviceConfirm(); }},
        {SettingsKeys::createNewWindowsWithoutLanes, true,
            [](auto &s) { return s.createNewWindowsWithoutLanes(); }},
        {SettingsKeys::defaultLaneHistoryLimit, qint64(5),
            [](auto &s) { return s.defaultLaneHistoryLimit() == 10; }},
        {SettingsKeys::defaultLaneHistoryLimit, qint64(2500),
            [](auto &s) { return s.defaultLaneHistoryLimit() == 2000; }},
        {SettingsKeys::defaultLaneHistoryLimit, qint64(3000),
            [](auto &s) { return s.defaultLaneHistoryLimit() == 3000; }},
        {SettingsKeys::defaultLaneHistoryLimit, QStringLiteral("3000"),
            [](auto &s) { return s.defaultLaneHistoryLimit() == 1000; }},
        {SettingsKeys::defaultLaneHistoryLimit, 3000.5,
            [](auto &s) { return s.defaultLaneHistoryLimit() == 1000; }},
    };
    for (const Case &c : cases) {
        // Removing the file lets each case start with nothing but its own key on disk.
        QFile::remove(defaults.filePath());
        store(c.key, c.value);
        AppSettings settings(defaults);
        // Several rows share a key, so the message adds the row's zero-based position, worked out
        // from its address in the vector.
        EXPECT_TRUE(c.check(settings)) << c.key.toStdString() << " #" << (&c - cases.data());
    }
}

TEST_F(AppSettingsTest, LegacyKeysAreCopiedOnlyWhereTheCurrentKeyIsEmpty)
{
    // The legacy prefix has a double r and the current one a single r. That one letter is all that
    // tells the keys apart, so neither spelling may be tidied up.
    store("quillmerre.logTextSize", QStringLiteral("small"));
    store("quillmerre.windowReopenPlayState", QStringLiteral("pauseAll"));
    // This setting has a value under both keys. The current playAll must win over the legacy
    // pauseAll and stay in the file.
    store("quillmere.windowReopenPlayState", QStringLiteral("playAll"));
    store("quillmerre.suppressAllLogsOnDeviceConfirm", qint64(1));
    store("quillmerre.appearanceMode", QStringLiteral("light"));
    store("quillmerre.showLogFilepath", false);

    // Building the settings does the copying, so all stored values have to be in place before this
    // line.
    AppSettings settings(defaults);
    EXPECT_EQ(settings.logTextSize(), LogTextSize::small);
    EXPECT_TRUE(stored("quillmere.logTextSize") == DefaultsValue(QStringLiteral("small")));
    // The legacy key stays after the copy; the value is not moved.
    EXPECT_TRUE(stored("quillmerre.logTextSize") == DefaultsValue(QStringLiteral("small")));
    EXPECT_EQ(settings.windowReopenPlayState(), WindowReopenPlayState::playAll);
    EXPECT_TRUE(
        stored("quillmere.windowReopenPlayState") == DefaultsValue(QStringLiteral("playAll")));
    // The number 1 stays a number in the file, although the setting then reads it as true.
    EXPECT_TRUE(stored("quillmere.suppressAllLogsOnDeviceConfirm") == DefaultsValue(qint64(1)))
        << "the value is copied with its own kind";
    EXPECT_TRUE(settings.suppressAllLogsOnDeviceConfirm());
    EXPECT_EQ(settings.appearanceMode(), AppAppearanceMode::light);
    EXPECT_TRUE(settings.showLogFilepath()) << "this setting has no legacy key";
    EXPECT_FALSE(stored("quillmere.showLogFilepath").has_value());
    // Neither key was stored for this setting, so the copying must not create an entry for it.
    EXPECT_FALSE(stored("quillmere.statusFooterTipsEnabled").has_value());
}

TEST_F(AppSettingsTest, AssignmentWritesAlwaysAndSignalsOnlyOnChange)
{
    AppSettings settings(defaults);
    QSignalSpy sizeSpy(&settings, &AppSettings::logTextSizeChanged);
    QSignalSpy tipsSpy(&settings, &AppSettings::statusFooterTipsEnabledChanged);
    QSignalSpy limitSpy(&settings, &AppSettings::defaultLaneHistoryLimitChanged);
    QSignalSpy otherSpy(&settings, &AppSettings::showLogFilepathChanged);

    // Medium is already in effect as the default, so no signal is sent, but the assignment still
    // turns the unstored default into a stored value.
    settings.setLogTextSize(LogTextSize::medium);
    EXPECT_EQ(sizeSpy.count(), 0);
    EXPECT_TRUE(stored(SettingsKeys::logTextSize) == DefaultsValue(QStringLiteral("medium")));
    settings.setLogTextSize(LogTextSize::large);
    settings.setLogTextSize(LogTextSize::large);
    // Two assignments of large give one signal, because the second does not change the value.
    EXPECT_EQ(sizeSpy.count(), 1);
    EXPECT_TRUE(stored(SettingsKeys::logTextSize) == DefaultsValue(QStringLiteral("large")));

    settings.setStatusFooterTipsEnabled(true);
    EXPECT_EQ(tipsSpy.count(), 0);
    EXPECT_TRUE(stored(SettingsKeys::statusFooterTipsEnabled) == DefaultsValue(true));
    settings.setStatusFooterTipsEnabled(false);
    EXPECT_EQ(tipsSpy.count(), 1);

    // The setter takes 5 as it is, both in memory and in the file. The limit is raised to 10 only
    // when a later object loads it, so the two objects report different numbers.
    settings.setDefaultLaneHistoryLimit(5);
    EXPECT_EQ(limitSpy.count(), 1);
    EXPECT_EQ(settings.defaultLaneHistoryLimit(), 5);
    EXPECT_TRUE(stored(SettingsKeys::defaultLaneHistoryLimit) == DefaultsValue(qint64(5)));
    EXPECT_EQ(AppSettings(defaults).defaultLaneHistoryLimit(), 10) << "normalised when read back";

    settings.setWindowReopenPlayState(WindowReopenPlayState::pauseAll);
    settings.setAppearanceMode(AppAppearanceMode::system);
    settings.setPromptIfSimulatorDisconnects(false);
    settings.setSuppressAllLogsOnDeviceConfirm(true);
    settings.setCreateNewWindowsWithoutLanes(true);
    // This spy watches a setting that the test does not assign, so a count above zero would mean
    // that another setter sends the wrong signal.
    EXPECT_EQ(otherSpy.count(), 0);
    // A second object on the same defaults shows that the values come back from storage and not
    // from the first object's memory.
    AppSettings reloaded(defaults);
    EXPECT_EQ(reloaded.windowReopenPlayState(), WindowReopenPlayState::pauseAll);
    EXPECT_EQ(reloaded.appearanceMode(), AppAppearanceMode::system);
    EXPECT_FALSE(reloaded.promptIfSimulatorDisconnects());
    EXPECT_TRUE(reloaded.suppressAllLogsOnDeviceConfirm());
    EXPECT_TRUE(reloaded.createNewWindowsWithoutLanes());
    EXPECT_FALSE(reloaded.statusFooterTipsEnabled());
}

TEST_F(AppSettingsTest, LaterOutsideChangesAreNotSeenButAreKept)
{
    AppSettings settings(defaults);
    // A second UserDefaults on the same file plays another writer, whose changes the first one has
    // not made itself.
    UserDefaults outside(defaults.filePath());
    ASSERT_TRUE(outside.set(SettingsKeys::logTextSize, QStringLiteral("small")).has_value());
    ASSERT_TRUE(
        outside.set(SettingsKeys::logCellTypographyPreset, QStringLiteral("dmSans")).has_value());
    // The settings object took its values when it was built, so it still reports medium after the
    // outside write.
    EXPECT_EQ(settings.logTextSize(), LogTextSize::medium);
    // Saving one setting must change its own key only. Writing back everything as it was when
    // loaded would wipe out both outside changes.
    settings.setShowLogFilepath(false);
    EXPECT_TRUE(
        stored(SettingsKeys::logCellTypographyPreset) == DefaultsValue(QStringLiteral("dmSans")));
    EXPECT_TRUE(stored(SettingsKeys::logTextSize) == DefaultsValue(QStringLiteral("small")));
}

TEST(SettingsTypes, RawValuesAndStoredTextSize)
{
    // Each value must survive the way to its raw text and back; a new value that only one of the
    // two functions knows fails here.
    for (const auto size : allLogTextSizes)
        EXPECT_EQ(logTextSizeFromRawValue(rawValue(size)), size);
    for (const auto mode : allAppAppearanceModes)
        EXPECT_EQ(appAppearanceModeFromRawValue(rawValue(mode)), mode);
    for (const auto state : allWindowReopenPlayStates)
        EXPECT_EQ(windowReopenPlayStateFromRawValue(rawValue(state)), state);
    // The raw conversion is strict and gives nothing for "extraLarge". The stored conversion is
    // the lenient one: it takes that text as large and falls back to medium for unknown or missing
    // values.
    EXPECT_EQ(logTextSizeFromRawValue(u"extraLarge"), std::nullopt);
    EXPECT_EQ(logTextSizeFromStoredValue(QStringLiteral("extraLarge")), LogTextSize::large);
    EXPECT_EQ(logTextSizeFromStoredValue(QStringLiteral("Large")), LogTextSize::medium);
    EXPECT_EQ(logTextSizeFromStoredValue(std::nullopt), LogTextSize::medium);
}

} // namespace

TEST(AppSettingsStoredValues, TypographyPresetFromDefaults)
{
    ScopedUserDefaults defaults;
    EXPECT_EQ(AppSettings::storedLogCellTypographyPreset(defaults.store()),
        LogCellTypographyPreset::SystemMonospaced);
    // The text must be the raw value in its exact letter case: "jetBrainsMono" is found, while
    // "JetBrainsMono", spelled like the enumerator, falls back to the system font, as do numbers
    // and booleans.
    const std::pair<DefaultsValue, LogCellTypographyPreset> cases[] = {
        {QStringLiteral("JetBrainsMono"), LogCellTypographyPreset::SystemMonospaced},
        {QStringLiteral("jetbrainsmono"), LogCellTypographyPreset::SystemMonospaced},
        {qint64(3), LogCellTypographyPreset::SystemMonospaced},
        {true, LogCellTypographyPreset::SystemMonospaced},
        {QStringLiteral("jetBrainsMono"), LogCellTypographyPreset::JetBrainsMono},
        {QStringLiteral("googleSansCodeTuned"), LogCellTypographyPreset::GoogleSansCodeTuned},
        {QStringLiteral("sourceSans3"), LogCellTypographyPreset::SourceSans3},
    };
    for (const auto &[stored, expected] : cases) {
        // This key has no "quillmere." prefix, unlike the text size key used in the next test.
        defaults.set(QStringLiteral("logCellTypographyPreset"), stored);
        EXPECT_EQ(AppSettings::storedLogCellTypographyPreset(defaults.store()), expected);
    }
    for (LogCellTypographyPreset preset : allLogCellTypographyPresets)
        EXPECT_EQ(logCellTypographyPresetFromRawValue(rawValue(preset)), preset);
}

TEST(AppSettingsStoredValues, TextSizeScaleIsReadOnEveryCall)
{
    ScopedUserDefaults defaults;
    EXPECT_DOUBLE_EQ(AppSettings::storedLogTextSizeScale(defaults.store()), 1.0);
    // The scale follows the same reading rules as the setting: "extraLarge" counts as large and
    // gives 1.15, while "Large" and the number 2 fall back to medium and give 1.0.
    const std::pair<DefaultsValue, double> cases[] = {
        {QStringLiteral("small"), 0.9},
        {QStringLiteral("medium"), 1.0},
        {QStringLiteral("large"), 1.15},
        {QStringLiteral("extraLarge"), 1.15},
        {QStringLiteral("Large"), 1.0},
        {qint64(2), 1.0},
    };
    // The same key is overwritten between calls, so a reader that kept its first answer would fail
    // at the second row.
    for (const auto &[stored, expected] : cases) {
        defaults.set(QStringLiteral("quillmere.logTextSize"), stored);
        EXPECT_DOUBLE_EQ(AppSettings::storedLogTextSizeScale(defaults.store()), expected);
    }
}

TEST(AppSettingsStoredValues, DefaultLaneHistoryLimitIsReadOnEveryCall)
{
    ScopedUserDefaults defaults;
    const QString key = QStringLiteral("quillmere.defaultLaneHistoryLimit");
    // This reader is given no store, so it must find for itself the defaults that the scoped
    // object has put in place.
    EXPECT_EQ(AppSettings::currentDefaultLaneHistoryLimit(), 1000);
    // Only the integer kind counts: 2500 becomes 2000, but 2500.0, the text "2500" and true all
    // give 1000. A large value such as 7000 is not cut down.
    const std::pair<DefaultsValue, qint64> cases[] = {
        {qint64(2500), 2000},
        {QStringLiteral("2500"), 1000},
        {qint64(5), 10},
        {2500.0, 1000},
        {qint64(7000), 7000},
        {true, 1000},
    };
    for (const auto &[stored, expected] : cases) {
        defaults.set(key, stored);
        EXPECT_EQ(AppSettings::currentDefaultLaneHistoryLimit(), expected);
    }
}
