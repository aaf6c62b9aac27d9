/*
 * Reduces a filter to labelled slices and renders a pill's content as one line of text. Raw mode
 * and field mode exclude each other: in raw mode the fields are not looked at, and in field mode
 * the raw text is not. The order of the calls in slices() is the order of the parts on screen.
 */
#include "filter/BaseFilterSummary.h"

#include "filter/FilterParse.h"

QList<BaseFilterNavSummary::Slice> BaseFilterNavSummary::slices(const FieldConfig &config)
{
    QList<Slice> result;
    if (config.usesRawPredicate) {
        const QString raw = config.rawPredicate.trimmed();
        if (!raw.isEmpty() && raw.toUpper() != QStringLiteral("TRUEPREDICATE"))
            result.append({QStringLiteral("Raw predicate"), {raw}});
        return result;
    }

    // Drops a field by its parsed values, not by its text, so text that yields no value adds no
    // slice.
    auto addField = [&result](const char *label, const QString &text) {
        QStringList values = FilterParse::parseFieldValues(text).values;
        if (!values.isEmpty())
            result.append({QString::fromLatin1(label), std::move(values)});
    };
    addField("Message contains", config.messageContains);
    addField("Subsystem", config.subsystem);
    addField("Process", config.process);
    addField("Category", config.category);
    if (!config.messageTypes.isEmpty()) {
        QStringList levels;
        for (LogLevel level : config.messageTypes)
            levels << logLevelDisplayName(level);
        result.append({QStringLiteral("Log levels"), levels});
    }
    addField("Library", config.library);
    addField("PID", config.pid);
    addField("Thread ID", config.threadID);
    addField("Activity ID", config.activityID);
    return result;
}

QString BaseFilterNavDetail::plainText() const
{
    struct Visitor {
        QString operator()(const Placeholder &p) const { return p.text; }
        QString operator()(const Value &v) const { return v.text; }
        QString operator()(const FilterSlices &s) const
        {
            QStringList parts;
            // A slice "Process" with the values a and b reads "Process a or b".
            for (const BaseFilterNavSummary::Slice &slice : s.slices)
                parts << slice.label + QLatin1Char(' ') + slice.values.join(QStringLiteral(" or "));
            return parts.join(QStringLiteral("  "));
        }
    };
    // The visitor has one overload per alternative and no catch-all, so a new alternative in
    // Content does not compile until it is handled here.
    return std::visit(Visitor{}, detail);
}
