/*
 * Converts one filter's field values to and from JSON. Writing emits each field as it stands,
 * including the side that the current mode ignores. Reading runs every key through a small typed
 * reader; the strict readers return either a value or an error text, and fromJson remembers the
 * first error while it goes on to the last key. A record with an error is never returned half
 * filled.
 */
#include "model/FieldConfig.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

QString typeError(QStringView key, QStringView expected)
{
    return QStringLiteral("\"%1\" is not %2").arg(key, expected);
}

std::expected<bool, QString> readBool(const QJsonObject &object, QStringView key, bool absent)
{
    const QJsonValue value = object.value(key);
    // An explicit null counts as a missing key, so both give the caller's default instead of a
    // type error.
    if (value.isUndefined() || value.isNull())
        return absent;
    if (!value.isBool())
        return std::unexpected(typeError(key, u"a boolean"));
    return value.toBool();
}

std::expected<QString, QString> readText(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return QString();
    if (!value.isString())
        return std::unexpected(typeError(key, u"a string"));
    return value.toString();
}

// Numeric filter fields were once stored as numbers; anything that is neither text nor an
// integer is read as an empty field rather than failing the document.
QString readNumericText(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        // toInteger gives its default unless the number is a whole qint64; two different
        // defaults tell the cases apart without going through a lossy double.
        const qint64 first = value.toInteger(0);
        // For 5 both calls give 5, so the text is "5"; for 1.5 they give 0 and 1, which differ, so
        // the field stays empty. A stored 0 gives 0 twice and is kept as "0".
        if (first == value.toInteger(1))
            return QString::number(first);
    }
    return QString();
}

std::expected<QList<LogLevel>, QString> readLevels(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return QList<LogLevel>();
    if (!value.isArray())
        return std::unexpected(typeError(key, u"an array of strings"));
    QList<LogLevel> levels;
    for (const QJsonValue &element : value.toArray()) {
        // Two kinds of bad element are treated differently: a non-string fails the whole array,
        // while a string that names no known level is skipped, so the list may come out shorter
        // than the array or even empty.
        if (!element.isString())
            return std::unexpected(typeError(key, u"an array of strings"));
        if (auto level = logLevelFromLenient(element.toString()))
            levels.append(*level);
    }
    return levels;
}

} // namespace

const FieldConfig &FieldConfig::empty()
{
    // Built on first use and shared from then on, so the returned reference stays valid for later
    // callers.
    static const FieldConfig value;
    return value;
}

QJsonObject FieldConfig::toJson() const
{
    QJsonArray levels;
    for (LogLevel level : messageTypes)
        levels.append(rawValue(level));
    return QJsonObject{
        {QStringLiteral("logLevelsCompact"), logLevelsCompact},
        {QStringLiteral("messageTypes"), levels},
        {QStringLiteral("process"), process},
        {QStringLiteral("library"), library},
        {QStringLiteral("pid"), pid},
        {QStringLiteral("threadID"), threadID},
        {QStringLiteral("subsystem"), subsystem},
        {QStringLiteral("category"), category},
        {QStringLiteral("categoryWholeWordMatch"), categoryWholeWordMatch},
        {QStringLiteral("activityID"), activityID},
        {QStringLiteral("messageContains"), messageContains},
        {QStringLiteral("usesRawPredicate"), usesRawPredicate},
        {QStringLiteral("rawPredicate"), rawPredicate},
    };
}

std::expected<FieldConfig, QString> FieldConfig::fromJson(const QJsonObject &object)
{
    FieldConfig config;
    QString error;
    // Records the first failure and keeps the field's default, so one pass reads every key.
    const auto take = [&error](auto result, auto &field) {
        // An empty error text means that nothing has failed yet. This works because typeError
        // always returns a non-empty message; a reader that failed with an empty one would go
        // unnoticed at the end.
        if (result)
            field = std::move(*result);
        else if (error.isEmpty())
            error = result.error();
    };
    // The default passed for a missing key repeats the member's initialiser in FieldConfig; the
    // two must change together, or an empty object would no longer read as the empty record.
    take(readBool(object, u"logLevelsCompact", true), config.logLevelsCompact);
    take(readLevels(object, u"messageTypes"), config.messageTypes);
    take(readText(object, u"process"), config.process);
    take(readText(object, u"library"), config.library);
    // readNumericText cannot fail, so its result is assigned directly and never sets the error.
    config.pid = readNumericText(object, u"pid");
    config.threadID = readNumericText(object, u"threadID");
    take(readText(object, u"subsystem"), config.subsystem);
    take(readText(object, u"category"), config.category);
    take(readBool(object, u"categoryWholeWordMatch", false), config.categoryWholeWordMatch);
    config.activityID = readNumericText(object, u"activityID");
    take(readText(object, u"messageContains"), config.messageContains);
    take(readBool(object, u"usesRawPredicate", false), config.usesRawPredicate);
    take(readText(object, u"rawPredicate"), config.rawPredicate);
    if (!error.isEmpty())
        return std::unexpected(error);
    return config;
}
