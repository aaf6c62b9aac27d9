/*
 * Forwards predicate text to Predicate::parse and records to the parsed Predicate, adding no
 * parsing or evaluation logic of its own.
 */
#include "filter/predicate/NSPredicateFormatCatcher.h"

std::optional<Predicate> NSPredicateFormatCatcher::predicateWithFormat(
    const QString &format, QString *message, const PredicateKeyResolver *resolver)
{
    auto parsed = Predicate::parse(format, resolver);
    if (parsed)
        return std::move(*parsed);
    // A success leaves the message untouched, so it holds a reason only when nothing is returned.
    if (message)
        *message = parsed.error().isEmpty() ? QStringLiteral("NSInvalidArgumentException")
                                            : parsed.error();
    return std::nullopt;
}

bool NSPredicateFormatCatcher::evaluatePredicate(
    const Predicate &predicate, const PredicateRecord &record)
{
    return predicate.evaluate(record);
}

std::expected<bool, QString> NSPredicateFormatCatcher::decidePredicate(
    const Predicate &predicate, const PredicateRecord &record)
{
    return predicate.decide(record);
}
