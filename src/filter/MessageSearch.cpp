#include "filter/MessageSearch.h"

#include "filter/LogEventPredicateRecord.h"
#include "filter/PredicateCompiler.h"

MessageSearch::MessageSearch(QStringView searchText)
{
    const std::optional<QString> clause = predicate(searchText);
    if (!clause)
        return;
    everything = false;
    // A compiled clause always parses; were it not to, the search would show nothing rather
    // than everything.
    if (auto result = LogEventPredicateRecord::parse(*clause))
        parsed = std::move(*result);
}

std::optional<QString> MessageSearch::predicate(QStringView searchText)
{
    FieldConfig config;
    config.messageContains = searchText.toString();
    return PredicateCompiler::messageClause(config);
}

bool MessageSearch::matches(const LogEvent &entry) const
{
    if (everything)
        return true;
    if (!parsed)
        return false;
    // Rows are filtered on the window's thread, one lane at a time.
    thread_local LogEventPredicateRecord record;
    record.reset(entry);
    const bool result = parsed->evaluate(record);
    record.clear();
    return result;
}
