/*
 * Tests how a window document becomes JSON and comes back. Decoding needs id, createdAt and
 * updatedAt; an absent or null optional key takes a default, while a value of the wrong kind fails
 * the document. Small helpers build documents as text from the required keys plus the members
 * under test, so a case shows just what it varies. The encoding tests check that unknown keys
 * survive a load and save, that dates lose their fractions, that the output matches a stored
 * fixture and that numbers JSON cannot hold are refused.
 */
#include "storage/WindowState.h"

#include "filter/LanePresets.h"
#include "storage/AppSettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace std::chrono;

// Members without braces, so that documentWith can add more. These three are the required keys.
const QByteArray minimalKeys
    = R"("id": "0a1b2c3d-0000-4000-8000-00000000000a", "createdAt": "2026-12-01T08:00:00Z", "updatedAt": "2026-12-02T09:30:15Z")";

QByteArray documentWith(const QByteArray &extra)
{
    // The comma is added just when something follows, because JSON allows no trailing comma. A key
    // already in minimalKeys should not be passed as extra, since it would appear twice.
    return "{" + minimalKeys + (extra.isEmpty() ? QByteArray() : ", " + extra) + "}";
}

IsoDate::TimePoint at(sys_days day, seconds time)
{
    return IsoDate::TimePoint{day + time};
}

QByteArray fixture(const char *name)
{
    // The macro must be a string literal, as it is joined to the path at compile time.
    QFile file(QStringLiteral(QUILLMERE_FIXTURES_DIR "/storage/") + QLatin1String(name));
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with a
    // result cannot do. A missing fixture is reported here and then gives empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

TEST(WindowStateDecoding, OnlyTheRequiredKeysGiveTheDefaults)
{
    const auto decoded = WindowState::decode(documentWith({}));
    ASSERT_TRUE(decoded.has_value()) << decoded.error().toStdString();
    const WindowState &s = *decoded;
    EXPECT_EQ(s.formatVersion, 1);
    // Upper case here against lower case in the text: the letter case of an ID does not matter.
    EXPECT_EQ(s.id, QUuid::fromString(QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A")));
    EXPECT_EQ(s.createdAt, at(2026y / 12 / 1, 8h));
    EXPECT_EQ(s.updatedAt, at(2026y / 12 / 2, 9h + 30min + 15s));
    EXPECT_EQ(s.lastOpenedAt, s.updatedAt);
    EXPECT_TRUE(s.wasOpenAtQuit);
    EXPECT_FALSE(s.isSavedLayout);
    EXPECT_FALSE(s.isPaused);
    EXPECT_EQ(s.streamLevel, "debug");
    EXPECT_EQ(s.name, "Untitled Window 1");
    EXPECT_EQ(s.logSource, SessionLogSource::host);
    EXPECT_FALSE(s.logArchivePath || s.simulatorDeviceID || s.simulatorDeviceName
        || s.simulatorRuntime || s.windowFrame);
    EXPECT_EQ(s.baseFieldConfig, FieldConfig::empty());
    EXPECT_EQ(s.basePredicate, "FALSEPREDICATE");
    EXPECT_FALSE(s.baseUsesGlobalLogStream);
    QStringList titles;
    for (const LaneModel &lane : s.lanes)
        titles << lane.title;
    EXPECT_EQ(titles, QStringList({"All", "HTTP", "WIFI", "Errors"}));
}

TEST(WindowStateDecoding, NullTakesTheDefaultOfAnAbsentKey)
{
    // Null for an optional key is treated as if the key were missing; a required key gets no such
    // leniency, as the null id among the failing documents shows.
    const auto decoded = WindowState::decode(documentWith(
        R"("formatVersion": null, "lastOpenedAt": null, "wasOpenAtQuit": null, "isSavedLayout": null,
           "isPaused": null, "streamLevel": null, "name": null, "logSource": null,
           "logArchivePath": null, "windowFrame": null, "baseFieldConfig": null,
           "basePredicate": null, "baseUsesGlobalLogStream": null, "lanes": null)"));
    ASSERT_TRUE(decoded.has_value()) << decoded.error().toStdString();
    EXPECT_EQ(decoded->formatVersion, 1);
    EXPECT_EQ(decoded->lastOpenedAt, decoded->updatedAt);
    EXPECT_TRUE(decoded->wasOpenAtQuit);
    EXPECT_FALSE(decoded->isSavedLayout);
    EXPECT_EQ(decoded->name, "Untitled Window 1");
    EXPECT_FALSE(decoded->logArchivePath.has_value());
    EXPECT_FALSE(decoded->windowFrame.has_value());
    EXPECT_EQ(decoded->lanes.size(), 4);
}

TEST(WindowStateDecoding, PresentValuesAreRead)
{
    // The version is above the default 1 and somethingNewer is unknown; neither stops the
    // decoding.
    const auto decoded = WindowState::decode(documentWith(
        R"("formatVersion": 7, "lastOpenedAt": "2026-12-03T10:00:00.5+01:00", "wasOpenAtQuit": false,
           "isSavedLayout": true, "isPaused": true, "streamLevel": "info", "name": "Radio",
           "logSource": "simulatorStub", "simulatorDeviceID": "UDID-1", "simulatorDeviceName": "Phone",
           "simulatorRuntime": "iOS 17.2", "logArchivePath": "/tmp/a.logarchive",
           "windowFrame": {"x": 10, "y": -20.5, "width": 800, "height": 600},
           "baseUsesGlobalLogStream": true, "lanes": [], "somethingNewer": {"kept": false})"));
    ASSERT_TRUE(decoded.has_value()) << decoded.error().toStdString();
    EXPECT_EQ(decoded->formatVersion, 7);
    // 10:00:00.5 at +01:00 is 09:00:00.5 UTC.
    EXPECT_EQ(decoded->lastOpenedAt, at(2026y / 12 / 3, 9h) + 500ms);
    EXPECT_FALSE(decoded->wasOpenAtQuit);
    EXPECT_TRUE(decoded->isSavedLayout);
    EXPECT_TRUE(decoded->isPaused);
    EXPECT_EQ(decoded->streamLevel, "info");
    EXPECT_EQ(decoded->name, "Radio");
    EXPECT_EQ(decoded->logSource, SessionLogSource::simulatorStub);
    EXPECT_EQ(decoded->simulatorDeviceID, "UDID-1");
    EXPECT_EQ(decoded->simulatorDeviceName, "Phone");
    EXPECT_EQ(decoded->simulatorRuntime, "iOS 17.2");
    EXPECT_EQ(decoded->logArchivePath, "/tmp/a.logarchive");
    EXPECT_EQ(decoded->windowFrame, (WindowFrameCodable{10, -20.5, 800, 600}));
    EXPECT_TRUE(decoded->baseUsesGlobalLogStream);
    EXPECT_TRUE(decoded->lanes.isEmpty()) << "an empty array is no lanes, not the starter lanes";
}

TEST(WindowStateDecoding, AnyWrongValueFailsTheWholeDocument)
{
    // The first nine spell out the required keys, since those are what they break. From there on,
    // documentWith supplies valid ones, so the failure must come from the added member. Near
    // misses are refused rather than converted: the text true and the number 1 are no booleans,
    // and 5.5 and 1e30 are no version. Inside windowFrame a null height fails, unlike a null
    // optional key at the top level. The last three are no object at all: an array, a lone brace
    // and empty input.
    const std::vector<QByteArray> documents = {
        R"({"createdAt": "2026-12-01T08:00:00Z", "updatedAt": "2026-12-02T09:30:15Z"})",
        R"({"id": null, "createdAt": "2026-12-01T08:00:00Z", "updatedAt": "2026-12-02T09:30:15Z"})",
        R"({"id": "0a1b2c3d-0000-4000-8000-00000000000a", "updatedAt": "2026-12-02T09:30:15Z"})",
        R"({"id": "0a1b2c3d-0000-4000-8000-00000000000a", "createdAt": "2026-12-01T08:00:00Z"})",
        R"({"id": 12, "createdAt": "2026-12-01T08:00:00Z", "updatedAt": "2026-12-02T09:30:15Z"})",
        R"({"id": "{0a1b2c3d-0000-4000-8000-00000000000a}", "createdAt": "2026-12-01T08:00:00Z", "updatedAt": "2026-12-02T09:30:15Z"})",
        R"({"id": "window-1", "createdAt": "2026-12-01T08:00:00Z", "updatedAt": "2026-12-02T09:30:15Z"})",
        R"({"id": "0a1b2c3d-0000-4000-8000-00000000000a", "createdAt": "2026-12-01 08:00:00", "updatedAt": "2026-12-02T09:30:15Z"})",
        R"({"id": "0a1b2c3d-0000-4000-8000-00000000000a", "createdAt": 1765000000, "updatedAt": "2026-12-02T09:30:15Z"})",
        documentWith(R"("formatVersion": "5")"),
        documentWith(R"("formatVersion": 5.5)"),
        documentWith(R"("formatVersion": 1e30)"),
        documentWith(R"("lastOpenedAt": 5)"),
        documentWith(R"("lastOpenedAt": "yesterday")"),
        documentWith(R"("wasOpenAtQuit": "true")"),
        documentWith(R"("isSavedLayout": 1)"),
        documentWith(R"("isPaused": "true")"),
        documentWith(R"("streamLevel": 3)"),
        documentWith(R"("name": 12)"),
        documentWith(R"("logSource": "Host")"),
        documentWith(R"("logSource": "simulator")"),
        documentWith(R"("logSource": 0)"),
        documentWith(R"("logArchivePath": false)"),
        documentWith(R"("simulatorDeviceID": 5)"),
        documentWith(R"("simulatorDeviceName": [])"),
        documentWith(R"("simulatorRuntime": {})"),
        documentWith(R"("windowFrame": {"x": 0, "y": 0, "width": 100})"),
        documentWith(R"("windowFrame": {"x": 0, "y": 0, "width": 100, "height": null})"),
        documentWith(R"("windowFrame": {"x": "0", "y": 0, "width": 100, "height": 100})"),
        documentWith(R"("windowFrame": [0, 0, 100, 100])"),
        documentWith(R"("baseFieldConfig": [])"),
        documentWith(R"("baseFieldConfig": {"process": 12})"),
        documentWith(R"("basePredicate": true)"),
        documentWith(R"("baseUsesGlobalLogStream": "no")"),
        documentWith(R"("lanes": {})"),
        documentWith(R"("lanes": [5])"),
        documentWith(R"("lanes": [{"title": "no id"}])"),
        "[]",
        "{",
        "",
    };
    for (const QByteArray &document : documents)
        EXPECT_FALSE(WindowState::decode(document).has_value()) << document.toStdString();
}

TEST(WindowStateDecoding, BasePredicateIsDerivedFromTheBaseFilterNotRead)
{
    FieldConfig subsystem = FieldConfig::empty();
    subsystem.subsystem = QStringLiteral("com.example.radio");
    // Raw mode is on but the text is blank. The result must be FALSEPREDICATE, which matches
    // nothing, and not a filter built from the subsystem field, which raw mode ignores.
    FieldConfig blankRaw = FieldConfig::empty();
    blankRaw.usesRawPredicate = true;
    blankRaw.rawPredicate = QStringLiteral("   ");
    blankRaw.subsystem = QStringLiteral("ignored in raw mode");
    FieldConfig curlyRaw = FieldConfig::empty();
    curlyRaw.usesRawPredicate = true;
    // Curly quotes become straight ones and the outer spaces go, giving subsystem ==
    // "com.example".
    curlyRaw.rawPredicate = QStringLiteral("  subsystem == \u201Ccom.example\u201D ");

    // The expected text of the first case comes from derivedBasePredicate itself, so it shows that
    // decoding uses the same derivation; the check after the loop looks at the content.
    const std::vector<std::pair<FieldConfig, QString>> cases = {
        {subsystem, WindowState::derivedBasePredicate(subsystem)},
        {blankRaw, "FALSEPREDICATE"},
        {curlyRaw, "subsystem == \"com.example\""},
        {FieldConfig::empty(), "FALSEPREDICATE"},
    };
    for (const auto &[config, expected] : cases) {
        // TRUEPREDICATE matches everything and disagrees with these configs, so a decoder that
        // took the stored text would be caught.
        const QByteArray document
            = documentWith(R"("basePredicate": "TRUEPREDICATE", "baseFieldConfig": )"
                + QJsonDocument(config.toJson()).toJson(QJsonDocument::Compact));
        const auto decoded = WindowState::decode(document);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().toStdString();
        EXPECT_EQ(decoded->basePredicate, expected);
    }
    const auto decoded = WindowState::decode(documentWith(
        R"("basePredicate": "TRUEPREDICATE", "baseFieldConfig": {"subsystem": "com.example.radio"})"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_NE(decoded->basePredicate, "TRUEPREDICATE");
    EXPECT_TRUE(decoded->basePredicate.contains("com.example.radio"))
        << decoded->basePredicate.toStdString();
}

WindowState sampleDocument()
{
    WindowState s;
    s.id = QUuid::fromString(QStringLiteral("5d0c9b2e-3f41-4a7e-9c21-6b8e0f1d2a3c"));
    // The fraction is there to be lost: encoding writes whole seconds.
    s.createdAt = at(2026y / 12 / 1, 8h) + 123456us;
    s.updatedAt = at(2026y / 12 / 2, 9h);
    s.lastOpenedAt = at(2026y / 12 / 3, 10h);
    s.name = QStringLiteral("Radio");
    s.lanes = LanePresets::defaultLanes(AppSettings::currentDefaultLaneHistoryLimit());
    // Without this the base predicate could differ from the one that decoding derives, and the
    // round trip would not compare equal.
    s.syncBasePredicate();
    return s;
}

QByteArray laneWithID(const char *title, const char *id, const QByteArray &extra = {})
{
    // Order is 0 for every lane made here, so the order of the decoded lanes has to come from the
    // array.
    return R"({"id": ")" + QByteArray(id) + R"(", "title": ")" + QByteArray(title)
        + R"(", "predicate": "TRUEPREDICATE", "colorHex": "#0090ff", "width": 336, "order": 0)"
        + (extra.isEmpty() ? QByteArray() : ", " + extra) + "}";
}

TEST(WindowStateDecoding, ALaneThatRepeatsAnEarlierLanesIDGetsAFreshOne)
{
    // Lane IDs must be unique within a document. The first lane to use an ID keeps it and later
    // ones get new IDs; nothing is dropped, so four lanes with two IDs come back as four lanes
    // with four IDs.
    const char *shared = "11111111-0000-4000-8000-000000000001";
    const char *other = "22222222-0000-4000-8000-000000000002";
    const auto decoded = WindowState::decode(documentWith(R"("lanes": [)"
        + laneWithID("first", shared) + ", " + laneWithID("copy", shared) + ", "
        + laneWithID("other", other) + ", " + laneWithID("second copy", shared) + "]"));
    ASSERT_TRUE(decoded.has_value()) << decoded.error().toStdString();
    const QList<LaneModel> &lanes = decoded->lanes;
    ASSERT_EQ(lanes.size(), 4);
    EXPECT_EQ(lanes[0].id, QUuid::fromString(QLatin1String(shared)));
    EXPECT_EQ(lanes[2].id, QUuid::fromString(QLatin1String(other)));
    QSet<QUuid> ids;
    QStringList titles;
    for (const LaneModel &lane : lanes) {
        ids.insert(lane.id);
        titles << lane.title;
    }
    EXPECT_EQ(ids.size(), 4);
    EXPECT_FALSE(ids.contains(QUuid()));
    EXPECT_EQ(titles, QStringList({"first", "copy", "other", "second copy"}));
}

TEST(WindowStateEncoding, KeysOfANewerFormatSurviveALoadAndSave)
{
    // Unknown keys sit at two levels, beside the known ones in the document and inside a lane.
    // Losing either on a save would strip data written by a newer program.
    const QByteArray bytes = documentWith(
        R"("formatVersion": 9, "futureSetting": {"columns": [1, "two", null]}, "hint": "x", )"
        R"("lanes": [)"
        + laneWithID("first", "11111111-0000-4000-8000-000000000001",
            R"("glyph": "star", "pinnedRows": [3, 4])")
        + "]");
    const auto decoded = WindowState::decode(bytes);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().toStdString();
    const auto encoded = decoded->encode();
    ASSERT_TRUE(encoded.has_value());
    const QJsonObject original = QJsonDocument::fromJson(bytes).object();
    const QJsonObject saved = QJsonDocument::fromJson(*encoded).object();

    // The version that was read is written back, not lowered to the default 1.
    EXPECT_EQ(saved.value("formatVersion"), 9);
    for (const char *key : {"futureSetting", "hint"})
        EXPECT_EQ(saved.value(QLatin1String(key)), original.value(QLatin1String(key))) << key;
    const QJsonObject originalLane = original.value("lanes").toArray().at(0).toObject();
    const QJsonObject savedLane = saved.value("lanes").toArray().at(0).toObject();
    for (const char *key : {"glyph", "pinnedRows"})
        EXPECT_EQ(savedLane.value(QLatin1String(key)), originalLane.value(QLatin1String(key)))
            << key;

    // The dates in this document are whole seconds, so nothing is cut and the second reading can
    // equal the first.
    const auto again = WindowState::decode(*encoded);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *decoded);
}

TEST(WindowStateEncoding, RoundTripsWithDatesCutToWholeSeconds)
{
    const WindowState original = sampleDocument();
    const auto bytes = original.encode();
    ASSERT_TRUE(bytes.has_value());
    const QJsonObject object = QJsonDocument::fromJson(*bytes).object();
    // Unset optional values are left out instead of written as null.
    for (const char *absent : {"logArchivePath", "simulatorDeviceID", "simulatorDeviceName",
             "simulatorRuntime", "windowFrame"})
        EXPECT_FALSE(object.contains(QLatin1String(absent))) << absent;
    // IDs are written in upper case without braces, though the sample gives lower case.
    EXPECT_EQ(object.value("id").toString(), "5D0C9B2E-3F41-4A7E-9C21-6B8E0F1D2A3C");
    EXPECT_EQ(object.value("createdAt").toString(), "2026-12-01T08:00:00Z");

    const auto decoded = WindowState::decode(*bytes);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().toStdString();
    // Of the sample's dates just createdAt has a fraction, so it is the one field to adjust.
    WindowState expected = original;
    expected.createdAt = at(2026y / 12 / 1, 8h);
    EXPECT_EQ(*decoded, expected);
}

TEST(WindowStateEncoding, MatchesTheGoldenDocument)
{
    const QByteArray golden = fixture("window-document.json");
    const auto decoded = WindowState::decode(golden);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().toStdString();
    EXPECT_EQ(decoded->name, "Build server");
    EXPECT_EQ(decoded->logSource, SessionLogSource::logArchive);
    EXPECT_EQ(decoded->windowFrame, (WindowFrameCodable{120, 80, 1280, 720}));
    ASSERT_EQ(decoded->lanes.size(), 2);
    const auto encoded = decoded->encode();
    ASSERT_TRUE(encoded.has_value());
    // Compared as text and not as parsed JSON, so key order and indentation count too.
    EXPECT_EQ(QString::fromUtf8(*encoded).toStdString(), QString::fromUtf8(golden).toStdString());
}

TEST(WindowStateEncoding, RefusesNumbersThatJsonCannotHold)
{
    // JSON numbers cannot express NaN or either infinity. The frame and a lane's width are spoiled
    // in separate documents, so each check stands on its own.
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        WindowState framed = sampleDocument();
        framed.windowFrame = WindowFrameCodable{0, 0, bad, 100};
        EXPECT_FALSE(framed.encode().has_value());
        WindowState wide = sampleDocument();
        wide.lanes[1].width = bad;
        EXPECT_FALSE(wide.encode().has_value());
    }
}

TEST(SessionLogSourceValues, RawValuesAreExact)
{
    // Goes through the listed sources, so a new one is covered once it is added to
    // allSessionLogSources.
    for (const SessionLogSource source : allSessionLogSources)
        EXPECT_EQ(sessionLogSourceFromRawValue(rawValue(source)), source);
    EXPECT_EQ(rawValue(SessionLogSource::simulatorStub), "simulatorStub");
    EXPECT_EQ(sessionLogSourceFromRawValue(u"LogArchive"), std::nullopt);
}

} // namespace
