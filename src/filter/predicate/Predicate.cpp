/*
 * Classifies the operators and gives each its source spelling by plain switches over
 * PredicateOperator, with no shared state.
 */
#include "filter/predicate/Predicate.h"

// IN gives false here although it can also search inside a text, because its right side may be an
// aggregate.
bool isTextOperator(PredicateOperator op)
{
    switch (op) {
    case PredicateOperator::Contains:
    case PredicateOperator::BeginsWith:
    case PredicateOperator::EndsWith:
    case PredicateOperator::Like:
    case PredicateOperator::Matches:
        return true;
    default:
        return false;
    }
}

// Synonyms share one enumerator, so a predicate written with <> is named "!=" and one with =< is
// named "<=". A value outside the enumeration falls through to the empty string.
QString predicateOperatorName(PredicateOperator op)
{
    switch (op) {
    case PredicateOperator::EqualTo:
        return QStringLiteral("==");
    case PredicateOperator::NotEqualTo:
        return QStringLiteral("!=");
    case PredicateOperator::LessThan:
        return QStringLiteral("<");
    case PredicateOperator::LessThanOrEqualTo:
        return QStringLiteral("<=");
    case PredicateOperator::GreaterThan:
        return QStringLiteral(">");
    case PredicateOperator::GreaterThanOrEqualTo:
        return QStringLiteral(">=");
    case PredicateOperator::Contains:
        return QStringLiteral("CONTAINS");
    case PredicateOperator::BeginsWith:
        return QStringLiteral("BEGINSWITH");
    case PredicateOperator::EndsWith:
        return QStringLiteral("ENDSWITH");
    case PredicateOperator::Like:
        return QStringLiteral("LIKE");
    case PredicateOperator::Matches:
        return QStringLiteral("MATCHES");
    case PredicateOperator::In:
        return QStringLiteral("IN");
    case PredicateOperator::Between:
        return QStringLiteral("BETWEEN");
    }
    return {};
}
