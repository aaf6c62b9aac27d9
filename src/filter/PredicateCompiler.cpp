/*
 * Builds predicate text from filter fields. A field's text is split into values, each usable value
 * becomes a comparison, the comparisons of one field form a clause, and the clauses of different
 * fields are joined by AND. An empty optional means that a field has no say. When no field has
 * one, the result is "FALSEPREDICATE", which here marks an empty filter, and the two tests for
 * filters that narrow nothing look for that marker rather than at the fields.
 */
#include "filter/PredicateCompiler.h"

#include "filter/FilterParse.h"
#include "filter/PredicateText.h"

#include <QStringList>

namespace PredicateCompiler {

QString escapeValue(QStringView value)
{
    QString out;
    out.reserve(value.size() + 2);
    for (QChar c : value) {
        if (c == u'\\' || c == u'"')
            out.append(u'\\');
        out.append(c);
    }
    return out;
}

namespace {

std::optional<QString> joinComparisons(const QStringList &comparisons, QStringView separator)
{
    if (comparisons.isEmpty())
        return std::nullopt;
    if (comparisons.size() == 1)
        return comparisons.front();
    // The parentheses hold an OR group together once clauses are joined by AND, which binds
    // tighter: a OR b AND c would mean a OR (b AND c). A lone comparison needs none.
    return QStringLiteral("(") + comparisons.join(separator) + QStringLiteral(")");
}

// One operator applies to the whole field. The values wifi and dns joined by "or" give (subsystem
// CONTAINS[cd] "wifi" OR subsystem CONTAINS[cd] "dns").
std::optional<QString> textClause(QStringView fieldText, QStringView keyAndOperator)
{
    const FilterFieldParse parse = FilterParse::parseFieldValues(fieldText);
    QStringList comparisons;
    comparisons.reserve(parse.values.size());
    for (const QString &value : parse.values)
        comparisons.append(
            keyAndOperator.toString() + QStringLiteral(" \"") + escapeValue(value) + u'"');
    const bool joinedByAnd = parse.fieldOperator == FilterFieldOperator::And;
    return joinComparisons(comparisons, joinedByAnd ? u" AND " : u" OR ");
}

} // namespace

std::optional<QString> levelsClause(const FieldConfig &config)
{
    // No chosen level means no restriction by level, not that no level passes.
    if (config.messageTypes.isEmpty())
        return std::nullopt;
    QStringList comparisons;
    for (LogLevel level : config.messageTypes)
        comparisons.append(QStringLiteral("messageType ==[c] \"") + rawValue(level) + u'"');
    return QStringLiteral("(") + comparisons.join(u" OR ") + QStringLiteral(")");
}

std::optional<QString> processClause(const FieldConfig &config)
{
    return textClause(config.process, u"processImagePath CONTAINS[cd]");
}

std::optional<QString> libraryClause(const FieldConfig &config)
{
    return textClause(config.library, u"senderImagePath CONTAINS[cd]");
}

std::optional<QString> subsystemClause(const FieldConfig &config)
{
    return textClause(config.subsystem, u"subsystem CONTAINS[cd]");
}

std::optional<QString> categoryEqualsClause(const FieldConfig &config)
{
    // The whole category has to equal the value, but [cd] still ignores letter case and
    // diacritics.
    return textClause(config.category, u"category ==[cd]");
}

std::optional<QString> categoryContainsClause(const FieldConfig &config)
{
    return textClause(config.category, u"category CONTAINS[cd]");
}

std::optional<QString> categoryClause(const FieldConfig &config)
{
    return config.categoryWholeWordMatch ? categoryEqualsClause(config)
                                         : categoryContainsClause(config);
}

std::optional<QString> messageClause(const FieldConfig &config)
{
    return textClause(config.messageContains, u"eventMessage CONTAINS[cd]");
}

std::optional<QString> numericClause(QStringView fieldText, QStringView key, bool allowHex)
{
    const FilterFieldParse parse = FilterParse::parseFieldValues(fieldText);
    QStringList comparisons;
    for (const QString &value : parse.values) {
        // A value that is no number is skipped. With 12 and abc the clause is processID == 12;
        // with abc alone there is no clause and the field narrows nothing.
        if (const auto number = FilterParse::parseNumericFieldValue(value, allowHex))
            comparisons.append(key.toString() + QStringLiteral(" == ") + QString::number(*number));
    }
    // The field's own operator is ignored, because one number can't equal two different values at
    // once.
    return joinComparisons(comparisons, u" OR ");
}

} // namespace PredicateCompiler

QString compiledPredicate(const FieldConfig &config)
{
    using namespace PredicateCompiler;
    // Clauses can be joined as they are, since those with several comparisons bring their own
    // parentheses. PID 42 and thread 7 give processID == 42 AND threadID == 7.
    const std::optional<QString> clauses[] = {
        levelsClause(config),
        processClause(config),
        libraryClause(config),
        numericClause(config.pid, u"processID", false),
        numericClause(config.threadID, u"threadID", false),
        subsystemClause(config),
        categoryClause(config),
        numericClause(config.activityID, u"activityIdentifier", true),
        messageClause(config),
    };
    QStringList present;
    for (const auto &clause : clauses) {
        if (clause)
            present.append(*clause);
    }
    return present.isEmpty() ? QStringLiteral("FALSEPREDICATE") : present.join(u" AND ");
}

bool isNoOpFilter(const FieldConfig &config)
{
    if (config.usesRawPredicate) {
        // Normalising turns blank raw text into "FALSEPREDICATE", so an empty raw filter counts as
        // a no-op too.
        const QString normalized = normalizedRawPredicate(config.rawPredicate);
        return normalized == u"FALSEPREDICATE" || normalized.toUpper() == u"TRUEPREDICATE";
    }
    return compiledPredicate(config) == u"FALSEPREDICATE";
}

bool matchesEverything(const FieldConfig &config)
{
    // Raw "FALSEPREDICATE" is a no-op filter but does not match everything. In field mode the same
    // text means that no clause was built, and there it does.
    if (config.usesRawPredicate)
        return normalizedRawPredicate(config.rawPredicate).toUpper() == u"TRUEPREDICATE";
    return compiledPredicate(config) == u"FALSEPREDICATE";
}

QString fieldModePredicate(const FieldConfig &config, MatchMode mode)
{
    if (mode == MatchMode::All)
        return QStringLiteral("TRUEPREDICATE");
    return compiledPredicate(config);
}

void recompilePredicates(QList<LaneModel> &lanes)
{
    for (LaneModel &lane : lanes) {
        // The fields of a raw lane do not describe its predicate, so compiling them would
        // overwrite the text it uses.
        if (lane.fieldConfig.usesRawPredicate)
            continue;
        lane.predicate = fieldModePredicate(lane.fieldConfig, lane.matchMode);
    }
}
