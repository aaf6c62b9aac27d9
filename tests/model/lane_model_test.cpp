/*
 * Pins down how a lane is read from JSON, normalised and written back, how a history limit maps to
 * the offered limits, and how a lane's search text matches log events. The JSON tests start from
 * the smallest object that decodes and vary it through small edits, so a failing case points at
 * the keys it touched. Normalisation belongs to decoding: colour, limit and the search/message
 * pair are adjusted on the way in, while encoding writes the fields as they stand. The tests share
 * no state and can run in any order.
 */
#include "model/LaneModel.h"

#include "filter/LanePresets.h"
#include "filter/MessageSearch.h"
#include "filter/PredicateCompiler.h"
#include "support/LogEventSamples.h"

#include <QJsonDocument>
#include <QSet>
#include <gtest/gtest.h>

#include <limits>

namespace {

// Each of the six keys is needed: DecodingOutcomes takes them out one by one and expects decoding
// to fail. Cases that change an optional key build on this object, so a new mandatory key must be
// added here or they fail for the wrong reason.
QJsonObject requiredKeys()
{
    // The width has a fraction and the order is not zero, so truncating the width or leaving the
    // order at zero would show up in the defaults test.
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("6f1f2b8e-3c4d-4e5f-8a9b-0c1d2e3f4a5b")},
        {QStringLiteral("title"), QStringLiteral("Lane")},
        {QStringLiteral("predicate"), QStringLiteral("TRUEPREDICATE")},
        {QStringLiteral("colorHex"), QStringLiteral("#0090ff")},
        {QStringLiteral("width"), 336.5},
        {QStringLiteral("order"), 2},
    };
}

// Takes the object by value and edits that copy, so calls can be nested to change several keys.
// Undefined removes the key, whereas null is stored as a real value; the decoding cases depend on
// that difference. Inserting under an existing key replaces its value.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

} // namespace

// With just the mandatory keys present, the seven optional fields must take their defaults:
// visible, no search, empty field config, filtered, time only, 1000 events and not paused.
TEST(LaneModelJson, RequiredKeysOnlyGiveTheDefaults)
{
    const auto lane = LaneModel::fromJson(requiredKeys());
    // Has to be an ASSERT, because the lines below dereference the result and that needs a value.
    // The error text is printed to tell which key was refused.
    ASSERT_TRUE(lane) << lane.error().toStdString();
    EXPECT_EQ(lane->id, QUuid::fromString(QStringLiteral("6f1f2b8e-3c4d-4e5f-8a9b-0c1d2e3f4a5b")));
    EXPECT_EQ(lane->title, "Lane");
    EXPECT_EQ(lane->predicate, "TRUEPREDICATE");
    EXPECT_EQ(lane->colorHex, "#0090ff");
    // 336.5 is exact in binary, so comparing doubles with == is sound here.
    EXPECT_EQ(lane->width, 336.5);
    EXPECT_EQ(lane->order, 2);
    EXPECT_TRUE(lane->isVisible);
    EXPECT_EQ(lane->localSearchText, "");
    EXPECT_EQ(lane->fieldConfig, FieldConfig::empty());
    EXPECT_EQ(lane->matchMode, MatchMode::Filtered);
    EXPECT_EQ(lane->timestampFormat, TimestampFormat::Time);
    EXPECT_EQ(lane->retentionHistoryLimit, 1000);
    EXPECT_FALSE(lane->isPaused);
}

// Decoding is strict about types: text is not turned into a number, nor a number into a bool, and
// one bad key, even inside fieldConfig, rejects the whole lane. Null fails for a mandatory key but
// counts as absent for an optional one. Unknown keys are ignored.
TEST(LaneModelJson, DecodingOutcomes)
{
    // Passing this to with() removes the key, which keeps the missing-key cases in the same form
    // as the others.
    const QJsonValue absent = QJsonValue(QJsonValue::Undefined);
    struct Case {
        const char *name;
        QJsonObject object;
        bool decodes;
    };
    // Enum texts must match exactly, so "datetime" fails where "dateTime" is the written form. An
    // id may use either letter case but not braces, and an order of 1.5 is refused rather than
    // rounded.
    const Case cases[] = {
        {"no id", with(requiredKeys(), QStringLiteral("id"), absent), false},
        {"no title", with(requiredKeys(), QStringLiteral("title"), absent), false},
        {"no predicate", with(requiredKeys(), QStringLiteral("predicate"), absent), false},
        {"no colour", with(requiredKeys(), QStringLiteral("colorHex"), absent), false},
        {"no width", with(requiredKeys(), QStringLiteral("width"), absent), false},
        {"no order", with(requiredKeys(), QStringLiteral("order"), absent), false},
        {"null order", with(requiredKeys(), QStringLiteral("order"), QJsonValue::Null), false},
        {"fractional order", with(requiredKeys(), QStringLiteral("order"), 1.5), false},
        {"order as text", with(requiredKeys(), QStringLiteral("order"), QStringLiteral("1")),
            false},
        {"width as text", with(requiredKeys(), QStringLiteral("width"), QStringLiteral("336")),
            false},
        {"title as number", with(requiredKeys(), QStringLiteral("title"), 5), false},
        {"id not a UUID", with(requiredKeys(), QStringLiteral("id"), QStringLiteral("lane-1")),
            false},
        {"id with braces",
            with(requiredKeys(), QStringLiteral("id"),
                QStringLiteral("{6f1f2b8e-3c4d-4e5f-8a9b-0c1d2e3f4a5b}")),
            false},
        {"upper-case id",
            with(requiredKeys(), QStringLiteral("id"),
                QStringLiteral("6F1F2B8E-3C4D-4E5F-8A9B-0C1D2E3F4A5B")),
            true},
        {"unknown match mode",
            with(requiredKeys(), QStringLiteral("matchMode"), QStringLiteral("everything")), false},
        {"match mode all", with(requiredKeys(), QStringLiteral("matchMode"), QStringLiteral("all")),
            true},
        {"timestamp format in other case",
            with(requiredKeys(), QStringLiteral("timestampFormat"), QStringLiteral("datetime")),
            false},
        {"visible as 1", with(requiredKeys(), QStringLiteral("isVisible"), 1), false},
        {"paused as text", with(requiredKeys(), QStringLiteral("isPaused"), QStringLiteral("true")),
            false},
        {"null optional keys",
            with(with(requiredKeys(), QStringLiteral("isVisible"), QJsonValue::Null),
                QStringLiteral("retentionHistoryLimit"), QJsonValue::Null),
            true},
        {"field config as text",
            with(requiredKeys(), QStringLiteral("fieldConfig"), QStringLiteral("x")), false},
        {"field config with a wrong key type",
            with(requiredKeys(), QStringLiteral("fieldConfig"),
                QJsonObject{{QStringLiteral("subsystem"), 3}}),
            false},
        {"limit as text",
            with(requiredKeys(), QStringLiteral("retentionHistoryLimit"), QStringLiteral("10")),
            false},
        {"unknown keys are ignored",
            with(requiredKeys(), QStringLiteral("colour"), QStringLiteral("red")), true},
    };
    // Only success or failure is compared, so the wording of the decoding errors can change
    // without touching this table.
    for (const Case &c : cases)
        EXPECT_EQ(LaneModel::fromJson(c.object).has_value(), c.decodes) << c.name;

    // The table shows merely that null decodes. This checks the resulting value too, since reading
    // null as a plain bool would give false and hide the lane.
    const auto nulls
        = LaneModel::fromJson(with(requiredKeys(), QStringLiteral("isVisible"), QJsonValue::Null));
    ASSERT_TRUE(nulls);
    EXPECT_TRUE(nulls->isVisible);
}

// After decoding, localSearchText and fieldConfig.messageContains hold the same text. If one is
// empty it is filled from the other, and if both are set the message filter wins. Colours become a
// preset's lane colour and limits one of the offered values.
TEST(LaneModelJson, NormalisesColourLimitAndSearch)
{
    struct Case {
        const char *name;
        QJsonObject object;
        QString colorHex;
        qint64 limit;
        QString message;
        QString search;
    };
    // Shared by two cases: alone, it shows the message being copied to the search; with a search
    // of "b" added, it shows "timeout" replacing "b".
    QJsonObject withFilter = with(requiredKeys(), QStringLiteral("fieldConfig"),
        QJsonObject{{QStringLiteral("messageContains"), QStringLiteral("timeout")}});
    // "#47a759" is one step per channel from grass's scale colour "#46a758", yet the result is
    // grass's lane colour "#5CB85C". The limit 1e15 is a whole number that a double holds exactly,
    // so it decodes and is then cut to 10000. A single space counts as text and is copied
    // untrimmed.
    const Case cases[] = {
        {"preset colour stays", requiredKeys(), QStringLiteral("#0090ff"), 1000, QString(),
            QString()},
        {"other colour snaps",
            with(requiredKeys(), QStringLiteral("colorHex"), QStringLiteral("#47a759")),
            QStringLiteral("#5CB85C"), 1000, QString(), QString()},
        {"red's step 9 snaps to ruby",
            with(requiredKeys(), QStringLiteral("colorHex"), QStringLiteral("#e5484d")),
            QStringLiteral("#e54666"), 1000, QString(), QString()},
        {"limit 5", with(requiredKeys(), QStringLiteral("retentionHistoryLimit"), 5),
            QStringLiteral("#0090ff"), 10, QString(), QString()},
        {"limit 2500", with(requiredKeys(), QStringLiteral("retentionHistoryLimit"), 2500),
            QStringLiteral("#0090ff"), 2000, QString(), QString()},
        {"limit far above", with(requiredKeys(), QStringLiteral("retentionHistoryLimit"), 1e15),
            QStringLiteral("#0090ff"), 10000, QString(), QString()},
        {"message to search", withFilter, QStringLiteral("#0090ff"), 1000,
            QStringLiteral("timeout"), QStringLiteral("timeout")},
        {"search to message",
            with(requiredKeys(), QStringLiteral("localSearchText"), QStringLiteral("x")),
            QStringLiteral("#0090ff"), 1000, QStringLiteral("x"), QStringLiteral("x")},
        {"message wins", with(withFilter, QStringLiteral("localSearchText"), QStringLiteral("b")),
            QStringLiteral("#0090ff"), 1000, QStringLiteral("timeout"), QStringLiteral("timeout")},
        {"blank search is not empty",
            with(requiredKeys(), QStringLiteral("localSearchText"), QStringLiteral(" ")),
            QStringLiteral("#0090ff"), 1000, QStringLiteral(" "), QStringLiteral(" ")},
    };
    for (const Case &c : cases) {
        const auto lane = LaneModel::fromJson(c.object);
        // A case that does not decode ends the whole test, because there is no lane to compare;
        // the EXPECTs after it let the remaining cases run.
        ASSERT_TRUE(lane) << c.name;
        // Compared as text, so letter case counts: the override "#5CB85C" must come back in
        // capitals and "#0090ff" in small letters.
        EXPECT_EQ(lane->colorHex, c.colorHex) << c.name;
        EXPECT_EQ(lane->retentionHistoryLimit, c.limit) << c.name;
        EXPECT_EQ(lane->fieldConfig.messageContains, c.message) << c.name;
        EXPECT_EQ(lane->localSearchText, c.search) << c.name;
    }
}

// The lane has to be one that decoding leaves alone, with a preset colour, an offered limit and
// equal search and message texts; otherwise the final comparison would fail through normalisation
// and not through a lost key.
TEST(LaneModelJson, EncodesEveryKeyAndRoundTrips)
{
    LaneModel lane = LanePresets::defaultLanes(1000).at(1);
    // Set together with the message filter below. With different texts, decoding would overwrite
    // the search with the message and the round trip would not be equal.
    lane.localSearchText = QStringLiteral("disk");
    lane.fieldConfig.messageContains = QStringLiteral("disk");
    // This and the next two values differ from the defaults, so a key that was dropped while
    // encoding or decoding could not go unnoticed.
    lane.timestampFormat = TimestampFormat::DateTime;
    lane.isPaused = true;
    lane.width = 401.25;
    const QJsonObject json = lane.toJson();
    // QJsonObject returns its keys sorted, hence the alphabetical list. An extra key fails here as
    // well as a missing one, so a new field must be added to the list.
    EXPECT_EQ(json.keys(),
        (QStringList{"colorHex", "fieldConfig", "id", "isPaused", "isVisible", "localSearchText",
            "matchMode", "order", "predicate", "retentionHistoryLimit", "timestampFormat", "title",
            "width"}));
    // Ids are written in capitals without braces, a form that the decoding table accepts.
    EXPECT_EQ(json.value(u"id").toString(), lane.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(json.value(u"timestampFormat").toString(), "dateTime");
    EXPECT_EQ(json.value(u"matchMode").toString(), "filtered");
    // Integers stay integers in the written text.
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    // The comma is part of the check: "1.0" or "10" would not match. It relies on another key
    // following "order" in the sorted output.
    EXPECT_TRUE(text.contains("\"order\":1,")) << text.constData();

    // Goes through the written text instead of the object in memory, so number formatting and
    // parsing are covered as well.
    const auto back = LaneModel::fromJson(QJsonDocument::fromJson(text).object());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, lane);

    // Nothing is normalised on the way out.
    LaneModel odd = lane;
    // Decoding would turn 1234 into 1000 and snap "#123456" to a preset, so finding both unchanged
    // shows that encoding applies neither rule.
    odd.retentionHistoryLimit = 1234;
    odd.colorHex = QStringLiteral("#123456");
    EXPECT_EQ(odd.toJson().value(u"retentionHistoryLimit").toInteger(), 1234);
    EXPECT_EQ(odd.toJson().value(u"colorHex").toString(), "#123456");
}

// The options are 10 and the thousands from 1000 to 10000. Normalising keeps 10 for values up to
// 10 and rounds anything larger to a thousand, at least 1000, so 11 gives 1000. The nearest option
// is by plain distance, so 11 gives 10. The two differ from 11 to 505.
TEST(LaneModelRetention, Limits)
{
    // The extremes guard against overflow: taking the distance from the smallest qint64 to 10 does
    // not fit in 64 bits.
    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    struct Case {
        qint64 value;
        qint64 normalized;
        qint64 nearest;
        int index;
    };
    // Ties go to the lower option: 505 is 495 away from both 10 and 1000 and gives 10, while 506
    // gives 1000. In the same way 1500 gives 1000 and 2500 gives 2000.
    const Case cases[] = {
        {5, 10, 10, 0},
        {-3, 10, 10, 0},
        {0, 10, 10, 0},
        {10, 10, 10, 0},
        {11, 1000, 10, 0},
        {500, 1000, 10, 0},
        {505, 1000, 10, 0},
        {506, 1000, 1000, 1},
        {999, 1000, 1000, 1},
        {1400, 1000, 1000, 1},
        {1500, 1000, 1000, 1},
        {1600, 2000, 2000, 2},
        {2500, 2000, 2000, 2},
        {3000, 3000, 3000, 3},
        {10000, 10000, 10000, 10},
        {123456789012, 10000, 10000, 10},
        {max, 10000, 10000, 10},
        {min, 10, 10, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LaneModel::normalizedHistoryLimit(c.value), c.normalized) << c.value;
        EXPECT_EQ(LaneModel::nearestHistoryLimit(c.value), c.nearest) << c.value;
        // The index belongs to the nearest option, not to the normalised limit: 500 has index 0,
        // although it normalises to 1000. Index 0 is 10 and index n is n thousand.
        EXPECT_EQ(LaneModel::historyLimitOptionIndex(c.value), c.index) << c.value;
    }
}

// A lane's search text is its message filter, read in the field syntax and looked for in the
// message only, as the compiled message clause looks for it.
TEST(LaneSearch, TheSearchIsTheMessageFilter)
{
    // Each field gets text that the message lacks, such as 4242 or usr/bin, so a hit on one of
    // them would prove that more than the message is searched.
    LogEventSample sample;
    sample.id = QStringLiteral("1-2");
    sample.micros = (12 * 3600 + 3 * 60 + 7) * 1000000LL + 250000; // 12:03:07.250 UTC
    sample.message = QStringLiteral("Disk error on sda: connexion réinitialisée");
    sample.subsystem = QStringLiteral("com.example.disk");
    sample.processImagePath = QStringLiteral("/usr/bin/diskd");
    sample.processID = 4242;
    const LogEvent entry = sample.event();
    struct Case {
        const char *search;
        bool matches;
    };
    // Blank searches match everything. "or" needs one side and "and" needs both, while quotes turn
    // an operator into plain text: "error or sda" in quotes fails because the message has no such
    // phrase. Case and accents are ignored, so REINITIALISEE finds "réinitialisée".
    const Case cases[] = {
        {"  ", true},
        {"", true},
        {"or", true}, // a dangling operator gives no value
        {"ERROR", true},
        {"  disk ERROR \n", true},
        {"REINITIALISEE", true},
        {"hello or sda", true},
        {"hello or bye", false},
        {"disk and sda", true},
        {"disk and bye", false},
        {"\"error on\"", true},
        {"\"error or sda\"", false},
        // Only the message is searched.
        {"EXAMPLE.DISK", false},
        {"usr/bin", false},
        {"4242", false},
        {"12:03:07", false},
        {"warning", false},
    };
    for (const Case &c : cases) {
        const QString search = QString::fromUtf8(c.search);
        EXPECT_EQ(MessageSearch(search).matches(entry), c.matches) << c.search;
        FieldConfig filter;
        filter.messageContains = search;
        // Ties the two routes together: the search is matched in memory above, and its predicate
        // text must equal the clause compiled from the same message filter, for blank and dangling
        // input too.
        EXPECT_EQ(MessageSearch::predicate(search), PredicateCompiler::messageClause(filter))
            << c.search;
    }
}
