#pragma once

#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>

class PredicateExpression;
class PredicateNode;

// Checks raw predicate text before it is used as a filter. Both checks are pure and may run on
// any thread; the key sets are built once and never change. Key names compare exactly.

// The 30 keys of the log tool's predicate language.
const QSet<QString> &unifiedLogPredicateKeys();
// "eventMessage", "messageType", "processID", "threadID": keys of the system's own entries.
const QSet<QString> &appPredicateKeys();
// Both sets together (34 keys). "volatile" is in neither.
const QSet<QString> &allowedPredicateKeys();
// The 14 keys whose values are numbers.
const QSet<QString> &numericPredicateKeys();

// The message of the first problem of the text, or nothing when it can be used: "Predicate is
// empty.", the parser's message, "invalid expression: $name", "no such field: key" or
// "invalid expression: SUBQUERY". Quotes are straightened and blanks trimmed first.
std::optional<QString> rawPredicateValidationError(QStringView text);

// The first numeric key compared with a text operator (CONTAINS and the like), which can never
// match; nothing also when the text does not parse.
std::optional<QString> numericFieldTextOperatorKey(QStringView text);

// Steps, exposed for tests.
std::optional<QString> firstPredicateProblem(const PredicateNode &predicate);
std::optional<QString> firstExpressionProblem(const PredicateExpression &expression);
// The first non-empty component of a dotted key path.
QString keyPathRoot(QStringView keyPath);
std::optional<QString> findNumericTextComparison(const PredicateNode &predicate);
