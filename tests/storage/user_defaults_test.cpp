/*
 * Checks the JSON-backed defaults through a temporary file. Values go in by set and come back
 * through a second UserDefaults on the same path, so the tests see what reached the disk. Other
 * tests rewrite the file behind an open object to check that its next read follows the change. The
 * rest covers unreadable files, which read as empty and are kept aside before a write, values and
 * paths that cannot be stored, and the process-wide standard instance.
 */
#include "storage/UserDefaults.h"
#include "support/FifoTrap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The config folder is not made here, so a test that goes straight to set also relies on
    // UserDefaults to create it.
    QString path() const { return dir.filePath(QStringLiteral("config/defaults.json")); }

    void writeOutside(const QByteArray &bytes) const
    {
        // Opening a file for writing does not create its folder, so that comes first.
        QDir().mkpath(dir.filePath(QStringLiteral("config")));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(UserDefaultsTest, ValuesKeepTheirKindThroughTheFile)
{
    // The integer -9007199254740993 has a magnitude of 2^53 + 1, which a double cannot hold, so it
    // would come back changed if integers passed through double. The whole double 5.0 checks the
    // other direction: it must not be read back as an integer.
    const std::vector<std::pair<QString, DefaultsValue>> cases = {
        {"flag", true},
        {"off", false},
        {"count", qint64(5)},
        {"negative", qint64(-9'007'199'254'740'993)},
        {"whole double", 5.0},
        {"fraction", 0.1},
        {"huge", 1e300},
        {"text", QStringLiteral("small")},
        {"escaped", QStringLiteral("quote \" backslash \\ tab\t line\n \u0001 emoji 👋")},
        {"empty", QString()},
    };
    {
        UserDefaults defaults(path());
        for (const auto &[key, value] : cases)
            ASSERT_TRUE(defaults.set(key, value).has_value()) << key.toStdString();
    }
    UserDefaults reread(path());
    for (const auto &[key, value] : cases) {
        const auto stored = reread.object(key);
        ASSERT_TRUE(stored.has_value()) << key.toStdString();
        EXPECT_EQ(stored->index(), value.index()) << key.toStdString();
        EXPECT_TRUE(*stored == value) << key.toStdString();
    }
}

TEST_F(UserDefaultsTest, CrossKindReadings)
{
    struct Case {
        const char *json;
        std::optional<QString> text;
        bool boolean;
        std::optional<qint64> integer;
    };
    // Integers come from whole-number JSON literals here: 0.0 and the text 2500 give none.
    // Booleans read as the text 1 or 0, and 0.0 prints as 0. Text is true for YES, true and a
    // nonzero number, even with leading spaces, a sign and zeros as in +007. Arrays, objects and
    // null read as no value and as false.
    const std::vector<Case> cases = {
        {"true", "1", true, std::nullopt},
        {"false", "0", false, std::nullopt},
        {"0", "0", false, 0},
        {"7", "7", true, 7},
        {"-2", "-2", true, -2},
        {"2.5", "2.5", true, std::nullopt},
        {"0.0", "0", false, std::nullopt},
        {"\"YES\"", "YES", true, std::nullopt},
        {"\"true\"", "true", true, std::nullopt},
        {"\"  +007\"", "  +007", true, std::nullopt},
        {"\"0\"", "0", false, std::nullopt},
        {"\"no\"", "no", false, std::nullopt},
        {"\"abc\"", "abc", false, std::nullopt},
        {"\"2500\"", "2500", true, std::nullopt},
        {"[1,2]", std::nullopt, false, std::nullopt},
        {"{\"a\":1}", std::nullopt, false, std::nullopt},
        {"null", std::nullopt, false, std::nullopt},
    };
    // One object serves the whole loop, so each pass also needs it to notice that the file
    // changed.
    UserDefaults defaults(path());
    for (const auto &c : cases) {
        writeOutside(QByteArray("{\"k\": ") + c.json + "}");
        EXPECT_EQ(defaults.string("k"), c.text) << c.json;
        EXPECT_EQ(defaults.boolean("k"), c.boolean) << c.json;
        EXPECT_EQ(defaults.integer("k"), c.integer) << c.json;
    }
    EXPECT_FALSE(defaults.contains("absent"));
    EXPECT_FALSE(defaults.boolean("absent"));
    EXPECT_EQ(defaults.string("absent"), std::nullopt);
}

TEST_F(UserDefaultsTest, OutsideEditsAreSeenAndKeptByLaterWrites)
{
    UserDefaults defaults(path());
    ASSERT_TRUE(defaults.set("quillmere.logTextSize", QStringLiteral("small")).has_value());
    EXPECT_EQ(defaults.string("quillmere.logTextSize"), QStringLiteral("small"));

    // Another program rewrites the file: a new key, a changed key, and a kind we do not model.
    writeOutside(R"({"quillmere.logTextSize": "large", "logCellTypographyPreset": "jetBrainsMono",
                    "other.list": [1, {"x": null}], "big": 18446744073709551615})");
    EXPECT_EQ(defaults.string("logCellTypographyPreset"), QStringLiteral("jetBrainsMono"));
    EXPECT_EQ(defaults.string("quillmere.logTextSize"), QStringLiteral("large"));

    // This set must start from the file as it is now; writing back the state from before the
    // outside edit would lose the new keys and restore small.
    ASSERT_TRUE(defaults.set("quillmere.showLogFilepath", false).has_value());
    UserDefaults reread(path());
    EXPECT_EQ(reread.string("logCellTypographyPreset"), QStringLiteral("jetBrainsMono"));
    EXPECT_EQ(reread.string("quillmere.logTextSize"), QStringLiteral("large"));
    EXPECT_TRUE(reread.object("quillmere.showLogFilepath") == DefaultsValue(false));
    // Kinds without an alternative of their own are kept as compact JSON text. The number is 2^64
    // - 1, beyond qint64, and a detour through double would round it.
    EXPECT_TRUE(
        reread.object("other.list") == DefaultsValue(DefaultsOpaqueJson{R"([1,{"x":null}])"}));
    EXPECT_TRUE(reread.object("big") == DefaultsValue(DefaultsOpaqueJson{"18446744073709551615"}));
}

TEST_F(UserDefaultsTest, RemoveTouchesOnlyItsKey)
{
    UserDefaults defaults(path());
    ASSERT_TRUE(defaults.set("a", qint64(1)).has_value());
    ASSERT_TRUE(defaults.set("b", qint64(2)).has_value());
    ASSERT_TRUE(defaults.remove("a").has_value());
    UserDefaults reread(path());
    EXPECT_FALSE(reread.contains("a"));
    EXPECT_EQ(reread.integer("b"), 2);
    EXPECT_TRUE(defaults.remove("never there").has_value());
}

TEST_F(UserDefaultsTest, CorruptFileReadsEmptyAndIsKeptAsideBeforeAWrite)
{
    // Ends after a comma with no closing brace, so parsing fails although the first member is
    // whole.
    const QByteArray corrupt = "{\"quillmere.logTextSize\": \"small\",";
    writeOutside(corrupt);
    UserDefaults defaults(path());
    EXPECT_FALSE(defaults.contains("quillmere.logTextSize"));
    ASSERT_TRUE(defaults.set("k", true).has_value());
    QFile backup(path() + ".corrupt");
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), corrupt);
    EXPECT_TRUE(UserDefaults(path()).boolean("k"));
}

TEST_F(UserDefaultsTest, OnlyARegularFileOfASaneSizeIsRead)
{
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    {
        // Reading a FIFO would wait for a writer for ever.
        FifoTrap fifo(path());
        ASSERT_TRUE(fifo.made());
        UserDefaults defaults(path());
        EXPECT_FALSE(defaults.contains("quillmere.logTextSize"));
        EXPECT_FALSE(fifo.sprung()) << "a reader waited on the FIFO";
    }
    // The FIFO must be gone before writeOutside opens this path, because opening a FIFO for
    // writing can wait for a reader.
    QFile::remove(path());

    // Too large to be the defaults: not read, and kept aside before a write replaces it.
    QByteArray huge = "{\"quillmere.logTextSize\": \"small\"}";
    // The JSON stays valid, since trailing spaces are allowed, so size is the reason left for
    // refusing it.
    huge.append(QByteArray(UserDefaults::maximumFileSize, ' '));
    writeOutside(huge);
    UserDefaults defaults(path());
    EXPECT_FALSE(defaults.contains("quillmere.logTextSize"));
    ASSERT_TRUE(defaults.set("k", true).has_value());
    EXPECT_EQ(QFileInfo(path() + ".corrupt").size(), huge.size());
    EXPECT_TRUE(UserDefaults(path()).boolean("k"));
}

TEST_F(UserDefaultsTest, RejectsWhatCannotBeStored)
{
    UserDefaults defaults(path());
    EXPECT_FALSE(defaults.set("nan", std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(defaults.set("inf", std::numeric_limits<double>::infinity()).has_value());
    EXPECT_FALSE(QFile::exists(path()));

    // The folder cannot be made where a file stands.
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults blocked(dir.filePath("blocked/defaults.json"));
    EXPECT_FALSE(blocked.set("k", true).has_value());
    EXPECT_FALSE(blocked.contains("k"));
}

TEST(UserDefaultsCodec, DecodeAcceptsOnlyAnObject)
{
    for (const char *bytes : {"[]", "5", "\"x\"", "", "{", "{\"a\":1} trailing"})
        EXPECT_FALSE(UserDefaults::decode(bytes).has_value()) << bytes;
    // With a repeated key the last value wins, here the double 2.0.
    const auto decoded = UserDefaults::decode(R"({"a": 1, "a": 2.0})");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->at("a") == DefaultsValue(2.0));
}

TEST(UserDefaultsStandard, FollowsTheEnvironmentAndCanBeReplaced)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("elsewhere.json");
    // The variable is read at the time of the call: the same function gives another path once it
    // is unset.
    qputenv("QUILLMERE_DEFAULTS_FILE", file.toUtf8());
    EXPECT_EQ(UserDefaults::standardFilePath(), file);
    qunsetenv("QUILLMERE_DEFAULTS_FILE");
    EXPECT_TRUE(
        UserDefaults::standardFilePath().endsWith("co.brindlework.quillmere/defaults.json"));

    // The standard instance is shared by the whole process, so the previous one is kept and put
    // back for later tests.
    auto previous = UserDefaults::replaceStandard(std::make_shared<UserDefaults>(file));
    EXPECT_EQ(UserDefaults::standard().filePath(), file);
    UserDefaults::replaceStandard(previous);
}

} // namespace
