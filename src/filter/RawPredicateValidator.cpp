/*
 * Checks raw predicate text by parsing it and walking the resulting tree. Both entry points
 * straighten quotes, trim, parse and then search depth first from left to right, stopping at the
 * first finding. One reports why a text can't be used; the other names a numeric key that is
 * compared as text. The key sets decide which names are known and which are numeric.
 */
#include "filter/RawPredicateValidator.h"

#include "filter/PredicateText.h"
#include "filter/predicate/NSPredicateFormatCatcher.h"

const QSet<QString> &unifiedLogPredicateKeys()
{
    // Being listed here makes a name pass validation and nothing more. Lane records resolve names
    // through their own table, which has no slot for some of these, such as "timeToLive".
    static const QSet<QString> keys{"activityIdentifier", "bootUUID", "category", "composedMessage",
        "continuousNanosecondsSinceBoot", "creatorActivityIdentifier",
        "creatorProcessUniqueIdentifier", "date", "formatString", "logType",
        "machContinuousTimestamp", "parentActivityIdentifier", "process", "processIdentifier",
        "processImagePath", "processImageUUID", "sender", "senderImageOffset", "senderImagePath",
        "senderImageUUID", "signpostIdentifier", "signpostScope", "signpostType", "size",
        "subsystem", "threadIdentifier", "timeToLive", "traceIdentifier",
        "transitionActivityIdentifier", "type"};
    return keys;
}

const QSet<QString> &appPredicateKeys()
{
    static const QSet<QString> keys{"eventMessage", "messageType", "processID", "threadID"};
    return keys;
}

const QSet<QString> &allowedPredicateKeys()
{
    // Built on the first call from the other two sets, which are created by their own functions at
    // that moment, so no start-up order matters. A key added to either set is allowed here too.
    static const QSet<QString> keys = unifiedLogPredicateKeys() | appPredicateKeys();
    return keys;
}

const QSet<QString> &numericPredicateKeys()
{
    // Kept by hand and not derived from the other sets, so a new numeric key has to be added here
    // as well as to one of them.
    static const QSet<QString> keys{"activityIdentifier", "continuousNanosecondsSinceBoot",
        "creatorActivityIdentifier", "creatorProcessUniqueIdentifier", "machContinuousTimestamp",
        "parentActivityIdentifier", "processID", "processIdentifier", "senderImageOffset",
        "signpostIdentifier", "threadID", "threadIdentifier", "traceIdentifier",
        "transitionActivityIdentifier"};
    return keys;
}

QString keyPathRoot(QStringView keyPath)
{
    // Empty parts are skipped: "process.name" and ".process" both give "process". A path of dots
    // alone gives an empty root, which firstExpressionProblem refuses as an unknown field.
    for (QStringView part : keyPath.tokenize(u'.')) {
        if (!part.isEmpty())
            return part.toString();
    }
    return {};
}

std::optional<QString> firstExpressionProblem(const PredicateExpression &expression)
{
    switch (expression.kind()) {
    case PredicateExpression::Kind::Variable:
        // Variables are refused whatever their name, as subqueries are below whatever they
        // contain.
        return QStringLiteral("invalid expression: $") + expression.variableName();
    case PredicateExpression::Kind::KeyPath: {
        const QString root = keyPathRoot(expression.keyPath());
        if (!allowedPredicateKeys().contains(root))
            return QStringLiteral("no such field: ") + root;
        return std::nullopt;
    }
    case PredicateExpression::Kind::Subquery:
        return QStringLiteral("invalid expression: SUBQUERY");
    case PredicateExpression::Kind::Aggregate:
        // Elements can be of the other kinds, so each is checked in turn: {1, $x} is refused
        // because of $x.
        for (const auto &element : expression.collection()) {
            if (auto problem = firstExpressionProblem(element))
                return problem;
        }
        return std::nullopt;
    case PredicateExpression::Kind::Constant:
    case PredicateExpression::Kind::EvaluatedObject:
        return std::nullopt;
    }
    // The switch has no default, which lets a compiler warn about a kind without a case. This
    // return covers values outside the listed kinds.
    return std::nullopt;
}

std::optional<QString> firstPredicateProblem(const PredicateNode &predicate)
{
    switch (predicate.kind()) {
    case PredicateNode::Kind::And:
    case PredicateNode::Kind::Or:
    case PredicateNode::Kind::Not:
        for (const auto &sub : predicate.subpredicates()) {
            if (auto problem = firstPredicateProblem(sub))
                return problem;
        }
        return std::nullopt;
    case PredicateNode::Kind::Comparison:
        // The left side goes first, so a comparison of two unknown fields reports the left one.
        if (auto problem = firstExpressionProblem(predicate.lhs()))
            return problem;
        return firstExpressionProblem(predicate.rhs());
    case PredicateNode::Kind::True:
    case PredicateNode::Kind::False:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> rawPredicateValidationError(QStringView text)
{
    // normalizedRawPredicate is not used here because it turns blank text into "FALSEPREDICATE",
    // which would hide the empty case tested next.
    const QString trimmed = straightenPredicateQuotes(text).trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Predicate is empty.");
    QString message;
    const auto predicate = NSPredicateFormatCatcher::predicateWithFormat(trimmed, &message);
    // The parser's message may be empty, and the fallback makes sure that a failure still carries
    // some text.
    if (!predicate)
        return message.isEmpty() ? QStringLiteral("Unable to parse the format string.") : message;
    return firstPredicateProblem(predicate->root());
}

namespace {

std::optional<QString> numericRoot(const PredicateExpression &expression)
{
    // A bare key path is what counts. Keys inside an aggregate are not looked at.
    if (expression.kind() != PredicateExpression::Kind::KeyPath)
        return std::nullopt;
    QString root = keyPathRoot(expression.keyPath());
    if (numericPredicateKeys().contains(root))
        return root;
    return std::nullopt;
}

} // namespace

std::optional<QString> findNumericTextComparison(const PredicateNode &predicate)
{
    switch (predicate.kind()) {
    case PredicateNode::Kind::And:
    case PredicateNode::Kind::Or:
    case PredicateNode::Kind::Not:
        for (const auto &sub : predicate.subpredicates()) {
            if (auto key = findNumericTextComparison(sub))
                return key;
        }
        return std::nullopt;
    case PredicateNode::Kind::Comparison:
        // Other operators suit numbers, so processID == 42 passes, while processID CONTAINS "4"
        // returns "processID".
        if (!isTextOperator(predicate.operatorType()))
            return std::nullopt;
        if (auto key = numericRoot(predicate.lhs()))
            return key;
        // The key may also stand on the right, as in "42" CONTAINS processID.
        return numericRoot(predicate.rhs());
    case PredicateNode::Kind::True:
    case PredicateNode::Kind::False:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> numericFieldTextOperatorKey(QStringView text)
{
    const QString trimmed = straightenPredicateQuotes(text).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto predicate = NSPredicateFormatCatcher::predicateWithFormat(trimmed);
    // A parse failure is left for rawPredicateValidationError to report, so getting nothing here
    // does not mean that the text is valid.
    if (!predicate)
        return std::nullopt;
    return findNumericTextComparison(predicate->root());
}
