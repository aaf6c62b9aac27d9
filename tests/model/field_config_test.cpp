/*
 * Fixes the JSON form of FieldConfig and the raw names of MatchMode. Encoding must write a full
 * set of keys, and decoding must apply a separate rule for each kind of field to missing, null and
 * wrongly typed values. A randomized round trip through document bytes then ties the two
 * directions together, relying on the equality operator that a later test checks for level order
 * and whitespace.
 */
#include "model/FieldConfig.h"
#include "model/MatchMode.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Text that does not parse gives an empty object here, so a typo in a test's JSON would look like
// a record with no keys.
QJsonObject parseObject(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(FieldConfigJson, EmptyObjectDecodesToTheEmptyRecord)
{
    const auto decoded = FieldConfig::fromJson(QJsonObject());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, FieldConfig::empty());
    EXPECT_TRUE(FieldConfig::empty().logLevelsCompact);
    // The default member values and the named empty record have to agree, because decoding falls
    // back to them for absent keys.
    EXPECT_EQ(FieldConfig{}, FieldConfig::empty());
}

TEST(FieldConfigJson, EncodingWritesAllThirteenKeys)
{
    FieldConfig config;
    config.messageTypes = {LogLevel::Fault, LogLevel::Error, LogLevel::Fault};
    config.pid = " 42 or 7";
    const QJsonObject json = config.toJson();
    // QJsonObject returns its keys sorted, so the list is alphabetical whatever the order of
    // writing.
    EXPECT_EQ(json.keys(),
        QStringList({"activityID", "category", "categoryWholeWordMatch", "library",
            "logLevelsCompact", "messageContains", "messageTypes", "pid", "process", "rawPredicate",
            "subsystem", "threadID", "usesRawPredicate"}));
    // Order and duplicates survive, and the pid below keeps its leading space: encoding does not
    // tidy values.
    EXPECT_EQ(json.value("messageTypes").toArray(), QJsonArray({"fault", "error", "fault"}));
    EXPECT_EQ(json.value("pid"), QJsonValue(" 42 or 7"));
    EXPECT_EQ(json.value("logLevelsCompact"), QJsonValue(true));
}

TEST(FieldConfigJson, DecodingFollowsTheKeyRules)
{
    struct Case {
        const char *json;
        bool ok;
        FieldConfig expected;
    };
    // Builds the expected record from the defaults, so a row states just what its JSON should
    // change.
    const auto with = [](auto change) {
        FieldConfig config;
        change(config);
        return config;
    };
    // Level names are trimmed and matched without regard to case, and an unknown one such as
    // "warning" is skipped, but a non-string in the list fails the whole decode. The three ID
    // fields also take whole numbers, stored as digits: 4242 becomes "4242". A fraction, a
    // boolean, an array or 1e30, which is beyond 64 bits, leaves them empty without an error. Text
    // and boolean fields are stricter and fail on a wrong type, while null counts as absent and
    // unknown keys are ignored.
    const Case cases[] = {
        {R"({"messageTypes":["Error"," fault ","warning","error"]})", true,
            with([](FieldConfig &c) {
                c.messageTypes = {LogLevel::Error, LogLevel::Fault, LogLevel::Error};
            })},
        {R"({"messageTypes":["error",3]})", false, {}},
        {R"({"messageTypes":"error"})", false, {}},
        {R"({"messageTypes":null,"process":null,"logLevelsCompact":null})", true, {}},
        {R"({"pid":4242})", true, with([](FieldConfig &c) { c.pid = "4242"; })},
        {R"({"pid":"0x10 or 7"})", true, with([](FieldConfig &c) { c.pid = "0x10 or 7"; })},
        {R"({"pid":-9223372036854775808})", true,
            with([](FieldConfig &c) { c.pid = "-9223372036854775808"; })},
        {R"({"pid":12.5,"threadID":true,"activityID":[1]})", true, {}},
        {R"({"pid":1e30})", true, {}},
        {R"({"activityID":255,"threadID":"x"})", true, with([](FieldConfig &c) {
             c.activityID = "255";
             c.threadID = "x";
         })},
        {R"({"process":12})", false, {}},
        {R"({"rawPredicate":true})", false, {}},
        {R"({"logLevelsCompact":"true"})", false, {}},
        {R"({"categoryWholeWordMatch":1})", false, {}},
        {R"({"usesRawPredicate":true,"rawPredicate":"x == 1","subsystem":"a or b","other":5})",
            true, with([](FieldConfig &c) {
                c.usesRawPredicate = true;
                c.rawPredicate = "x == 1";
                c.subsystem = "a or b";
            })},
    };
    for (const Case &c : cases) {
        const auto decoded = FieldConfig::fromJson(parseObject(c.json));
        // Stops the test on a mismatch, so the branches below read a value or an error that the
        // row expects.
        ASSERT_EQ(decoded.has_value(), c.ok) << c.json;
        if (decoded)
            EXPECT_EQ(*decoded, c.expected) << c.json;
        else
            EXPECT_FALSE(decoded.error().isEmpty());
    }
}

TEST(FieldConfigJson, RoundTripKeepsEveryField)
{
    // The fixed seed repeats the same 200 records on each run, so a failure can be reproduced.
    QRandomGenerator random(20261218);
    // Picked for what could be lost in escaping or trimming: quotes, a backslash, a non-ASCII
    // letter, a newline and blanks.
    const QString pieces[] = {"", " ", "a or b", "\"q\\\"uo\" and x", "señor", "0x1F", "||", "\n"};
    const auto text = [&] { return pieces[random.bounded(int(std::size(pieces)))]; };
    for (int round = 0; round < 200; ++round) {
        FieldConfig config;
        config.logLevelsCompact = random.bounded(2);
        // Gives zero to three levels, repeats included; the count is drawn once, before the loop
        // starts.
        for (int n = random.bounded(4); n > 0; --n)
            config.messageTypes.append(allLogLevels[random.bounded(int(allLogLevels.size()))]);
        config.process = text();
        config.library = text();
        config.pid = text();
        config.threadID = text();
        config.subsystem = text();
        config.category = text();
        config.categoryWholeWordMatch = random.bounded(2);
        config.activityID = text();
        config.messageContains = text();
        config.usesRawPredicate = random.bounded(2);
        config.rawPredicate = text();
        // Through the document text as well, the way documents are stored.
        const QByteArray bytes = QJsonDocument(config.toJson()).toJson();
        const auto decoded = FieldConfig::fromJson(QJsonDocument::fromJson(bytes).object());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, config);
    }
}

TEST(FieldConfigEquality, LevelOrderCounts)
{
    FieldConfig a;
    FieldConfig b;
    a.messageTypes = {LogLevel::Error, LogLevel::Fault};
    b.messageTypes = {LogLevel::Fault, LogLevel::Error};
    // The same two levels in another order make a different record, so the list is not compared as
    // a set.
    EXPECT_NE(a, b);
    b.messageTypes = a.messageTypes;
    EXPECT_EQ(a, b);
    // A single space differs from empty text, as equality does not trim.
    b.rawPredicate = " ";
    EXPECT_NE(a, b);
}

TEST(MatchModeNames, RawValuesAreExact)
{
    EXPECT_EQ(matchModeFromRawValue(u"all"), MatchMode::All);
    // Unlike level names, match modes are not matched loosely: a capital letter is enough to give
    // no value.
    EXPECT_EQ(matchModeFromRawValue(u"All"), std::nullopt);
    EXPECT_EQ(rawValue(MatchMode::Filtered), "filtered");
    EXPECT_EQ(matchModeFromJson(QJsonValue("filtered")), MatchMode::Filtered);
    EXPECT_FALSE(matchModeFromJson(QJsonValue("everything")));
    EXPECT_FALSE(matchModeFromJson(QJsonValue(true)));
    // A new mode fails here until its names are covered too.
    EXPECT_EQ(allMatchModes.size(), 2u);
}
