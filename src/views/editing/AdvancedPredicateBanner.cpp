/*
 * Picks the status of a raw predicate by the first test that matches: blank, invalid, number field
 * with a text operator, then valid.
 */
#include "views/editing/AdvancedPredicateBanner.h"

#include "filter/RawPredicateValidator.h"

AdvancedPredicateBanner AdvancedPredicateBanner::evaluate(QStringView text, bool reveal)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return none();
    // Unrevealed, an invalid text looks like a blank one.
    if (rawPredicateValidationError(trimmed))
        return reveal ? invalid() : none();
    if (auto key = numericFieldTextOperatorKey(trimmed))
        return neverMatches(*key
            + QStringLiteral(" is a number, so text operators like CONTAINS never match it. "
                             "Use == or IN."));
    return valid();
}
