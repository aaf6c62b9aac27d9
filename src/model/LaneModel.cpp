/*
 * Converts a lane to and from its JSON object and applies the rules that tie its fields together.
 * When decoding, each member passes through small checkers that return either a value or an error
 * text, and the first error ends the read, so a half-filled lane does not leave fromJson. The
 * colour, the history limit and the pairing of search text with message filter are put in order
 * only after their raw values have passed these checks. Encoding writes the fields as held. The
 * history-limit functions at the end share one table of options, whose ascending order decides
 * ties.
 */
#include "model/LaneModel.h"

#include "model/JsonKeys.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// Canonical 8-4-4-4-12 text, letter case ignored. QUuid::fromString also takes braces and gives
// the nil UUID for bad text, which could not be told from a stored nil UUID.
std::optional<QUuid> uuidFromCanonicalText(const QString &text)
{
    // The length is tested first because the loop checks only characters that exist: "abc" would
    // pass it and reach fromString.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex
            = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        // The position picks the test: only a dash passes at the four dash places, only a hex
        // digit elsewhere.
        if (dash ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

// JSON null counts as missing, like an absent key. The type is not looked at, so callers follow up
// with textValue, integerValue or their own check.
std::expected<QJsonValue, QString> required(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::unexpected(QStringLiteral("\"%1\" is missing").arg(key));
    return value;
}

// `what` brings its own article: "order" with "an integer" gives "order" is not an integer, the
// key in quotes.
QString wrongType(const QString &key, const char *what)
{
    return QStringLiteral("\"%1\" is not %2").arg(key, QLatin1StringView(what));
}

std::expected<QString, QString> textValue(const QJsonValue &value, const QString &key)
{
    if (!value.isString())
        return std::unexpected(wrongType(key, "a string"));
    return value.toString();
}

std::expected<qint64, QString> integerValue(const QJsonValue &value, const QString &key)
{
    // A whole number within the signed 64-bit range; JSON readers may hold it as a double.
    if (!value.isDouble())
        return std::unexpected(wrongType(key, "an integer"));
    // An integer held as such is returned directly, since a detour through double would round
    // values beyond 2^53: 9007199254740993 would come back as 9007199254740992.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double d = value.toDouble();
    // The range check has to precede the cast, which is undefined for values that do not fit. The
    // bounds are uneven because -2^63 fits in a qint64 and 2^63 does not. 3.0 passes, 3.5 fails.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0
        || d >= 9223372036854775808.0)
        return std::unexpected(wrongType(key, "an integer"));
    return qint64(d);
}

std::expected<bool, QString> boolValue(const QJsonValue &value, const QString &key)
{
    if (!value.isBool())
        return std::unexpected(wrongType(key, "a boolean"));
    return value.toBool();
}

// For optional members: null means the same as left out, so the default applies instead of a type
// error.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

QJsonObject LaneModel::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    object.insert(QStringLiteral("title"), title);
    object.insert(QStringLiteral("predicate"), predicate);
    object.insert(QStringLiteral("colorHex"), colorHex);
    object.insert(QStringLiteral("width"), width);
    object.insert(QStringLiteral("order"), order);
    object.insert(QStringLiteral("isVisible"), isVisible);
    object.insert(QStringLiteral("localSearchText"), localSearchText);
    object.insert(QStringLiteral("fieldConfig"), fieldConfig.toJson());
    object.insert(QStringLiteral("matchMode"), rawValue(matchMode));
    object.insert(QStringLiteral("timestampFormat"), rawValue(timestampFormat));
    object.insert(QStringLiteral("retentionHistoryLimit"), retentionHistoryLimit);
    object.insert(QStringLiteral("isPaused"), isPaused);
    addUnknownJsonMembers(object, unknownMembers);
    return object;
}

// Fills a local lane and returns it only at the end. The reading order decides which of several
// errors is reported: a missing "id" hides a bad "width".
std::expected<LaneModel, QString> LaneModel::fromJson(const QJsonObject &object)
{
    LaneModel lane;

    const auto idValue = required(object, QStringLiteral("id"));
    if (!idValue)
        return std::unexpected(idValue.error());
    const auto idText = textValue(*idValue, QStringLiteral("id"));
    if (!idText)
        return std::unexpected(idText.error());
    const auto uuid = uuidFromCanonicalText(*idText);
    if (!uuid)
        return std::unexpected(QStringLiteral("\"id\" is not a UUID"));
    lane.id = *uuid;

    // The pairs hold pointers into `lane`, so writing through `target` reaches the lane although
    // each pair is copied.
    for (auto [key, target] : {std::pair{QStringLiteral("title"), &lane.title},
             std::pair{QStringLiteral("predicate"), &lane.predicate},
             std::pair{QStringLiteral("colorHex"), &lane.colorHex}}) {
        const auto value = required(object, key);
        if (!value)
            return std::unexpected(value.error());
        const auto text = textValue(*value, key);
        if (!text)
            return std::unexpected(text.error());
        *target = *text;
    }
    lane.colorHex = snappedLaneColorHex(lane.colorHex);

    const auto width = required(object, QStringLiteral("width"));
    if (!width)
        return std::unexpected(width.error());
    if (!width->isDouble())
        return std::unexpected(wrongType(QStringLiteral("width"), "a number"));
    // Fractions are accepted here, unlike for "order", and no range is checked.
    lane.width = width->toDouble();

    const auto orderValue = required(object, QStringLiteral("order"));
    if (!orderValue)
        return std::unexpected(orderValue.error());
    const auto order = integerValue(*orderValue, QStringLiteral("order"));
    if (!order)
        return std::unexpected(order.error());
    lane.order = *order;

    // An absent flag keeps its default, visible and not paused; a present one of the wrong type
    // still fails the lane.
    for (auto [key, target] : {std::pair{QStringLiteral("isVisible"), &lane.isVisible},
             std::pair{QStringLiteral("isPaused"), &lane.isPaused}}) {
        const QJsonValue value = object.value(key);
        if (isAbsent(value))
            continue;
        const auto flag = boolValue(value, key);
        if (!flag)
            return std::unexpected(flag.error());
        *target = *flag;
    }

    if (const QJsonValue value = object.value(QStringLiteral("localSearchText"));
        !isAbsent(value)) {
        const auto text = textValue(value, QStringLiteral("localSearchText"));
        if (!text)
            return std::unexpected(text.error());
        lane.localSearchText = *text;
    }

    if (const QJsonValue value = object.value(QStringLiteral("fieldConfig")); !isAbsent(value)) {
        if (!value.isObject())
            return std::unexpected(wrongType(QStringLiteral("fieldConfig"), "an object"));
        auto config = FieldConfig::fromJson(value.toObject());
        // The prefix tells an error inside the nested object apart from one of the lane's own
        // members.
        if (!config)
            return std::unexpected(QStringLiteral("\"fieldConfig\": ") + config.error());
        lane.fieldConfig = std::move(*config);
    } else {
        lane.fieldConfig = FieldConfig::empty();
    }

    if (const QJsonValue value = object.value(QStringLiteral("matchMode")); !isAbsent(value)) {
        auto mode = matchModeFromJson(value);
        if (!mode)
            return std::unexpected(mode.error());
        lane.matchMode = *mode;
    }
    if (const QJsonValue value = object.value(QStringLiteral("timestampFormat"));
        !isAbsent(value)) {
        auto format = timestampFormatFromJson(value);
        if (!format)
            return std::unexpected(format.error());
        lane.timestampFormat = *format;
    }

    // 1000 is itself an option, so the normalising below leaves it alone when the key is absent.
    lane.retentionHistoryLimit = 1000;
    if (const QJsonValue value = object.value(QStringLiteral("retentionHistoryLimit"));
        !isAbsent(value)) {
        const auto limit = integerValue(value, QStringLiteral("retentionHistoryLimit"));
        if (!limit)
            return std::unexpected(limit.error());
        lane.retentionHistoryLimit = *limit;
    }
    // A stored 500 becomes 1000 and 2600 becomes 3000, instead of failing the lane.
    lane.retentionHistoryLimit = normalizedHistoryLimit(lane.retentionHistoryLimit);

    // Keep this list in step with the keys toJson writes, so that a member is not held both as a
    // field and as an unknown one.
    lane.unknownMembers = unknownJsonMembers(object,
        {u"id", u"title", u"predicate", u"colorHex", u"width", u"order", u"isVisible",
            u"localSearchText", u"fieldConfig", u"matchMode", u"timestampFormat",
            u"retentionHistoryLimit", u"isPaused"});
    // Has to come after both the search text and the field config are read, as it may write
    // either; run earlier, its result would be overwritten.
    lane.syncLocalSearchWithMessageFilter();
    return lane;
}

// On a conflict the filter wins: filter "disk" with search "net" leaves "disk" in both. Clearing
// the filter alone does not last, because the next call refills it from the search text; both must
// be cleared.
void LaneModel::syncLocalSearchWithMessageFilter()
{
    if (!fieldConfig.messageContains.isEmpty())
        localSearchText = fieldConfig.messageContains;
    else if (!localSearchText.isEmpty())
        fieldConfig.messageContains = localSearchText;
}

qint64 LaneModel::nearestHistoryLimit(qint64 value)
{
    // Distances in unsigned arithmetic: no value of the signed range overflows them.
    auto distance = [value](qint64 option) {
        return value >= option ? quint64(value) - quint64(option)
                               : quint64(option) - quint64(value);
    };
    qint64 best = historyLimitOptions.front();
    for (qint64 option : historyLimitOptions) {
        // The strict comparison keeps the earlier option on a tie: 1500 is 500 away from both 1000
        // and 2000 and gives 1000.
        if (distance(option) < distance(best))
            best = option;
    }
    return best;
}

qint64 LaneModel::normalizedHistoryLimit(qint64 value)
{
    for (qint64 option : historyLimitOptions) {
        if (option == value)
            return value;
    }
    if (value <= 10)
        return 10;
    // Here the result departs from plain distance: 200 lies nearer to 10 but gives 1000.
    if (value <= 999)
        return 1000;
    return nearestHistoryLimit(value);
}

// Goes by plain distance, so 200 gives index 0 although normalizedHistoryLimit would make it 1000,
// index 1. For a value that is already an option the two agree.
int LaneModel::historyLimitOptionIndex(qint64 value)
{
    const qint64 nearest = nearestHistoryLimit(value);
    for (std::size_t i = 0; i < historyLimitOptions.size(); ++i) {
        if (historyLimitOptions[i] == nearest)
            return int(i);
    }
    // Not reached in practice, since `nearest` is taken from the same table.
    return 0;
}
