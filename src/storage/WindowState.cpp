/*
 * Converts a window's state between file bytes, JSON and WindowState. decode() parses the bytes
 * and hands the object to fromJson(), which reads members through strict helpers, fills in
 * defaults for absent optional ones and stops at the first error. encode() takes the opposite path
 * through toJson(), which refuses a window frame or lane width that is not finite. The stored base
 * predicate is type-checked but not used; syncBasePredicate() runs once the base field config is
 * in place. Unknown members are collected on reading and handed back on writing.
 */
#include "storage/WindowState.h"

#include "filter/LanePresets.h"
#include "filter/PredicateCompiler.h"
#include "filter/PredicateText.h"
#include "model/JsonKeys.h"
#include "storage/AppSettings.h"
#include "storage/DocumentFolder.h"
#include "storage/WindowNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <cmath>
#include <limits>

namespace {

using Error = QString;

// Returns the bare std::unexpected, which converts to any std::expected with this error type, so
// readers of different value types can all return it directly.
std::unexpected<Error> wrongType(const QString &key, const char *expected)
{
    return std::unexpected(QStringLiteral("\"%1\" must be %2.").arg(key, QLatin1String(expected)));
}

// Strict readers: an absent key or JSON null gives none; a value of another type is an error.
template <QJsonValue::Type type, typename T>
std::expected<std::optional<T>, Error> readValue(
    const QJsonObject &o, const QString &key, const char *expected)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // Nothing is converted: the text "true" is an error for a boolean. Without this check toBool()
    // would silently turn it into false.
    if (v.type() != type)
        return wrongType(key, expected);
    if constexpr (std::is_same_v<T, bool>)
        return v.toBool();
    else
        return v.toString();
}

std::expected<std::optional<QString>, Error> readText(const QJsonObject &o, const QString &key)
{
    return readValue<QJsonValue::String, QString>(o, key, "text");
}

std::expected<std::optional<bool>, Error> readBool(const QJsonObject &o, const QString &key)
{
    return readValue<QJsonValue::Bool, bool>(o, key, "a boolean");
}

std::expected<std::optional<qint64>, Error> readInteger(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // Qt reports every JSON number as a double here, including those it holds as integers.
    if (!v.isDouble())
        return wrongType(key, "an integer");
    // A number that Qt holds as an integer comes out as LongLong with all its digits. Through a
    // double, 9007199254740993 would become 9007199254740992.
    const QVariant variant = v.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    // The rest must be whole: 3.5 differs from its floor 3 and is refused. The range check has to
    // come before the cast, which is undefined for values that do not fit; -2^63 itself fits and
    // is accepted.
    const double d = v.toDouble();
    // 2^63 itself does not fit, hence the strict upper bound.
    if (!std::isfinite(d) || d != std::floor(d) || d < -9.2233720368547758e18
        || d >= 9.2233720368547758e18)
        return wrongType(key, "an integer");
    return static_cast<qint64>(d);
}

std::expected<std::optional<IsoDate::TimePoint>, Error> readDate(
    const QJsonObject &o, const QString &key)
{
    auto text = readText(o, key);
    if (!text)
        return std::unexpected(text.error());
    // Absence is not an error at this level: the result holds an empty optional, and fromJson()
    // decides whether the date is required.
    if (!*text)
        return std::nullopt;
    const auto date = IsoDate::parse(**text);
    if (!date)
        return std::unexpected(QStringLiteral("\"%1\" is not an ISO 8601 date.").arg(key));
    return *date;
}

// All four numbers are required once a frame is present; an absent or null one is an error here,
// unlike in the readers above.
std::expected<WindowFrameCodable, Error> readFrame(const QJsonObject &o)
{
    WindowFrameCodable frame;
    // The pointers lead into the local `frame`, so the loop fills it in place. It is returned only
    // after all four slots are set.
    const std::array<std::pair<const char *, double *>, 4> parts{
        {{"x", &frame.x}, {"y", &frame.y}, {"width", &frame.width}, {"height", &frame.height}}};
    for (const auto &[key, slot] : parts) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isDouble())
            return std::unexpected(QStringLiteral("\"windowFrame\" needs a number under \"%1\".")
                    .arg(QLatin1String(key)));
        *slot = v.toDouble();
    }
    return frame;
}

// Unwraps a reader's result: an error leaves the enclosing function, otherwise the value is moved
// into `target`, which may itself be an optional. It works only in functions whose return type
// accepts an unexpected QString. The do/while makes it a single statement, also after an unbraced
// `if`.
#define TRY_READ(target, expression)                                                               \
    do {                                                                                           \
        auto result_ = (expression);                                                               \
        if (!result_)                                                                              \
            return std::unexpected(result_.error());                                               \
        target = std::move(*result_);                                                              \
    } while (false)

} // namespace

// These texts are stored in the file: if one is changed, files holding the old text fail to load
// with the "logSource" error. A value outside the enum gives an empty text.
QString rawValue(SessionLogSource source)
{
    switch (source) {
    case SessionLogSource::host:
        return QStringLiteral("host");
    case SessionLogSource::simulatorStub:
        return QStringLiteral("simulatorStub");
    case SessionLogSource::logArchive:
        return QStringLiteral("logArchive");
    }
    return {};
}

std::optional<SessionLogSource> sessionLogSourceFromRawValue(QStringView text)
{
    // Searches by rawValue(), so the texts are defined in one place only. A source must be listed
    // in allSessionLogSources to be readable; the match is exact and case-sensitive.
    for (const SessionLogSource source : allSessionLogSources) {
        if (rawValue(source) == text)
            return source;
    }
    return std::nullopt;
}

// Works from the config alone, so a predicate text stored beside it has no influence on the
// result.
QString WindowState::derivedBasePredicate(const FieldConfig &config)
{
    if (config.usesRawPredicate)
        return normalizedRawPredicate(config.rawPredicate);
    return compiledPredicate(config);
}

std::expected<WindowState, QString> WindowState::fromJson(const QJsonObject &o)
{
    WindowState s;
    // Shared by the reads below. Each successful TRY_READ overwrites its variable, with none when
    // the key is absent, so no value carries over from one member to the next.
    std::optional<qint64> integer;
    std::optional<bool> flag;
    std::optional<QString> text;
    std::optional<IsoDate::TimePoint> date;

    TRY_READ(integer, readInteger(o, QStringLiteral("formatVersion")));
    // A file without a version counts as version 1. Other numbers are kept as they are and do not
    // change how the rest is read.
    s.formatVersion = integer.value_or(1);

    TRY_READ(text, readText(o, QStringLiteral("id")));
    // Also met when "id" is null, as the reader treats null like an absent key.
    if (!text)
        return std::unexpected(QStringLiteral("\"id\" is required."));
    const auto id = DocumentFolder::parseUuid(*text);
    if (!id)
        return std::unexpected(QStringLiteral("\"id\" is not UUID text."));
    s.id = *id;

    TRY_READ(date, readDate(o, QStringLiteral("createdAt")));
    if (!date)
        return std::unexpected(QStringLiteral("\"createdAt\" is required."));
    s.createdAt = *date;
    TRY_READ(date, readDate(o, QStringLiteral("updatedAt")));
    if (!date)
        return std::unexpected(QStringLiteral("\"updatedAt\" is required."));
    s.updatedAt = *date;
    TRY_READ(date, readDate(o, QStringLiteral("lastOpenedAt")));
    // Falls back to `updatedAt`, which therefore has to be read first.
    s.lastOpenedAt = date.value_or(s.updatedAt);

    TRY_READ(flag, readBool(o, QStringLiteral("wasOpenAtQuit")));
    // A file without this flag counts as open at quit, while the other flags default to false.
    s.wasOpenAtQuit = flag.value_or(true);
    TRY_READ(flag, readBool(o, QStringLiteral("isSavedLayout")));
    s.isSavedLayout = flag.value_or(false);
    TRY_READ(flag, readBool(o, QStringLiteral("isPaused")));
    s.isPaused = flag.value_or(false);
    TRY_READ(text, readText(o, QStringLiteral("streamLevel")));
    s.streamLevel = text.value_or(QStringLiteral("debug"));
    TRY_READ(text, readText(o, QStringLiteral("name")));
    // Only an absent or null name becomes "Untitled Window 1"; an empty text is kept.
    s.name = text.value_or(WindowNames::untitledName(1));

    TRY_READ(text, readText(o, QStringLiteral("logSource")));
    // An absent source leaves the member at its initial value. An unknown text is not replaced by
    // a default but fails the whole state.
    if (text) {
        const auto source = sessionLogSourceFromRawValue(*text);
        if (!source)
            return std::unexpected(QStringLiteral("\"logSource\" is not a known source."));
        s.logSource = *source;
    }

    // Read straight into the members, because here absence is a valid state of its own: the member
    // becomes none, and toJson() leaves the key out again.
    TRY_READ(s.logArchivePath, readText(o, QStringLiteral("logArchivePath")));
    TRY_READ(s.simulatorDeviceID, readText(o, QStringLiteral("simulatorDeviceID")));
    TRY_READ(s.simulatorDeviceName, readText(o, QStringLiteral("simulatorDeviceName")));
    TRY_READ(s.simulatorRuntime, readText(o, QStringLiteral("simulatorRuntime")));

    const QJsonValue frame = o.value(QStringLiteral("windowFrame"));
    if (!frame.isUndefined() && !frame.isNull()) {
        if (!frame.isObject())
            return wrongType(QStringLiteral("windowFrame"), "an object");
        TRY_READ(s.windowFrame, readFrame(frame.toObject()));
    }

    const QJsonValue base = o.value(QStringLiteral("baseFieldConfig"));
    if (!base.isUndefined() && !base.isNull()) {
        if (!base.isObject())
            return wrongType(QStringLiteral("baseFieldConfig"), "an object");
        auto config = FieldConfig::fromJson(base.toObject());
        // The nested error gets the member's name in front, so the message shows where in the
        // document the problem lies.
        if (!config)
            return std::unexpected(QStringLiteral("\"baseFieldConfig\": ") + config.error());
        s.baseFieldConfig = std::move(*config);
    } else {
        s.baseFieldConfig = FieldConfig::empty();
    }

    // Only the type is checked: the value is derived again below.
    TRY_READ(text, readText(o, QStringLiteral("basePredicate")));
    TRY_READ(flag, readBool(o, QStringLiteral("baseUsesGlobalLogStream")));
    s.baseUsesGlobalLogStream = flag.value_or(false);

    const QJsonValue lanes = o.value(QStringLiteral("lanes"));
    // An absent list and an empty one differ: without "lanes" the window gets the networking
    // presets with the current default history limit, while an empty array gives a window with no
    // lanes.
    if (lanes.isUndefined() || lanes.isNull()) {
        s.lanes = LanePresets::networkingLanes(AppSettings::currentDefaultLaneHistoryLimit());
    } else {
        if (!lanes.isArray())
            return wrongType(QStringLiteral("lanes"), "an array");
        const QJsonArray array = lanes.toArray();
        s.lanes.reserve(array.size());
        // Lanes are found, buffered and edited by ID: a copied lane must not share its
        // original's.
        QSet<QUuid> laneIDs;
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue element = array.at(i);
            if (!element.isObject())
                return std::unexpected(
                    QStringLiteral("\"lanes\" element %1 is not an object.").arg(i));
            auto lane = LaneModel::fromJson(element.toObject());
            if (!lane)
                return std::unexpected(
                    QStringLiteral("\"lanes\" element %1: ").arg(i) + lane.error());
            // The first lane with an ID keeps it and later ones get a new one: A, A, B becomes A,
            // a fresh ID, B. The loop tests the fresh ID against those already taken as well.
            while (laneIDs.contains(lane->id))
                lane->id = QUuid::createUuid();
            laneIDs.insert(lane->id);
            s.lanes.append(std::move(*lane));
        }
    }

    // Must name each member handled above. One left out would also be collected as unknown and
    // handed to addUnknownJsonMembers() on saving, beside the value toJson() writes itself.
    s.unknownMembers = unknownJsonMembers(o,
        {u"formatVersion", u"id", u"createdAt", u"updatedAt", u"lastOpenedAt", u"wasOpenAtQuit",
            u"isSavedLayout", u"isPaused", u"streamLevel", u"name", u"logSource", u"logArchivePath",
            u"simulatorDeviceID", u"simulatorDeviceName", u"simulatorRuntime", u"windowFrame",
            u"baseFieldConfig", u"basePredicate", u"baseUsesGlobalLogStream", u"lanes"});
    s.syncBasePredicate();
    return s;
}

// Fails only for a frame or lane width that is not finite; the error then replaces the whole
// object, so a caller gets no partial state.
std::expected<QJsonObject, QString> WindowState::toJson() const
{
    QJsonObject o;
    // The version goes out as it was loaded; saving does not raise it.
    o.insert(QStringLiteral("formatVersion"), formatVersion);
    o.insert(QStringLiteral("id"), DocumentFolder::uuidText(id));
    o.insert(QStringLiteral("createdAt"), IsoDate::format(createdAt));
    o.insert(QStringLiteral("updatedAt"), IsoDate::format(updatedAt));
    o.insert(QStringLiteral("lastOpenedAt"), IsoDate::format(lastOpenedAt));
    o.insert(QStringLiteral("wasOpenAtQuit"), wasOpenAtQuit);
    o.insert(QStringLiteral("isSavedLayout"), isSavedLayout);
    o.insert(QStringLiteral("isPaused"), isPaused);
    o.insert(QStringLiteral("streamLevel"), streamLevel);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("logSource"), rawValue(logSource));
    // An optional member without a value is left out rather than written as null. fromJson() reads
    // both as none.
    if (logArchivePath)
        o.insert(QStringLiteral("logArchivePath"), *logArchivePath);
    if (simulatorDeviceID)
        o.insert(QStringLiteral("simulatorDeviceID"), *simulatorDeviceID);
    if (simulatorDeviceName)
        o.insert(QStringLiteral("simulatorDeviceName"), *simulatorDeviceName);
    if (simulatorRuntime)
        o.insert(QStringLiteral("simulatorRuntime"), *simulatorRuntime);
    if (windowFrame) {
        const auto &f = *windowFrame;
        // Qt would write a non-finite number as null, which no reader accepts back.
        if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.width)
            || !std::isfinite(f.height))
            return std::unexpected(
                QStringLiteral("The window frame holds a number that is not finite."));
        o.insert(QStringLiteral("windowFrame"),
            QJsonObject{{"x", f.x}, {"y", f.y}, {"width", f.width}, {"height", f.height}});
    }
    o.insert(QStringLiteral("baseFieldConfig"), baseFieldConfig.toJson());
    o.insert(QStringLiteral("basePredicate"), basePredicate);
    o.insert(QStringLiteral("baseUsesGlobalLogStream"), baseUsesGlobalLogStream);
    QJsonArray array;
    for (const LaneModel &lane : lanes) {
        // The same rule as for the frame: an infinite or NaN width would be lost as null. One such
        // lane fails the whole conversion, and the error gives its title.
        if (!std::isfinite(lane.width))
            return std::unexpected(
                QStringLiteral("The lane \"%1\" has a width that is not finite.").arg(lane.title));
        array.append(lane.toJson());
    }
    o.insert(QStringLiteral("lanes"), array);
    addUnknownJsonMembers(o, unknownMembers);
    return o;
}

std::expected<WindowState, QString> WindowState::decode(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Checked before the object test, since a failed parse gives a null document and would
    // otherwise be reported as "not a JSON object" without the parser's reason.
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(error.errorString());
    // Valid JSON can still have an array at the top, which holds no members to read.
    if (!document.isObject())
        return std::unexpected(QStringLiteral("The document is not a JSON object."));
    return fromJson(document.object());
}

std::expected<QByteArray, QString> WindowState::encode() const
{
    auto object = toJson();
    if (!object)
        return std::unexpected(object.error());
    // QJsonObject keeps its keys sorted, so the file lists them in key order.
    return QJsonDocument(*object).toJson(QJsonDocument::Indented);
}
