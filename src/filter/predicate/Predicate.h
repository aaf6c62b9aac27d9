#pragma once

#include "filter/predicate/PredicateRecord.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

// The predicate language of filters, and its evaluator.
//
// Language (keywords in any letter case):
//   TRUEPREDICATE, FALSEPREDICATE
//   a AND b, a && b, a OR b, a || b, NOT a, !a, ( ... ); NOT binds tighter than AND, AND than OR
//   lhs OP rhs with OP one of ==, =, !=, <>, <, <=, =<, >, >=, =>, CONTAINS, BEGINSWITH,
//     ENDSWITH, LIKE (* and ?, \ escapes the next character), MATCHES (a PCRE2 pattern that
//     must match the whole text, decided within Predicate::maxMatchSteps), IN, BETWEEN;
//     optionally followed by [c], [d] or [cd]
//   operands: key paths (dotted; #word for a key spelled like a keyword; SELF.key is key),
//     "double" or 'single' quoted text (\\ \" \' \n \r \t \0 \uXXXX; any other \x is kept as
//     written, so regular expressions read naturally), integers up to 2^64-1 (also negative and
//     0x hex), decimals, TRUE/YES, FALSE/NO, NULL/NIL, aggregates {a, b}, $variables and
//     SUBQUERY(...) (both parse, so that callers can name them, but cannot be evaluated)
// Functions, arithmetic, collection operators (@count), subscripts, ANY/ALL/SOME/NONE and
// format specifiers (%@) are refused with a message.
//
// Evaluation:
// - a comparison in which a key has no value (the record lacks it, or a sub-key other than
//   lastPathComponent is asked of it) is false, so NOT of it is true;
// - numbers (int64, uint64, double, and booleans as 0/1) compare exactly, never through a lossy
//   conversion; text compares with text; other type mixes are unequal and unordered;
// - CONTAINS, BEGINSWITH and ENDSWITH with an empty needle are false;
// - x IN {a, b} is x equal to any element; x IN "text" is "text" containing x;
// - key.lastPathComponent on a text gives its last path component;
// - an evaluation that cannot be done ($variable, SUBQUERY, SELF alone) makes the whole predicate
//   false;
// - a MATCHES that the regular expression engine gives up on is unknown, not false: AND, OR and
//   NOT carry it in three-valued logic, and decide() reports a result left unknown as an error.
//
// Parsing does the work once: constants are folded for their comparison's modifiers, regular
// expressions compiled, key paths resolved to slots, comparisons of two constants decided.
// Evaluating allocates nothing, except when a record folds a non-ASCII text for the first time
// and inside QRegularExpression for MATCHES. A parsed predicate is immutable and cheap to copy
// (copies share one tree); it is evaluated on the thread that uses it, and a thread that needs
// its own parses its own.
//
// Nesting (parentheses, NOT, aggregates) is bounded by maxNestingDepth; long AND/OR chains are
// flat n-ary nodes and have no bound.

enum class PredicateOperator {
    EqualTo,
    NotEqualTo,
    LessThan,
    LessThanOrEqualTo,
    GreaterThan,
    GreaterThanOrEqualTo,
    Contains,
    BeginsWith,
    EndsWith,
    Like,
    Matches,
    In,
    Between,
};

// CONTAINS, BEGINSWITH, ENDSWITH, LIKE and MATCHES.
bool isTextOperator(PredicateOperator op);
QString predicateOperatorName(PredicateOperator op);

// A literal of the language. Text is owned here.
struct PredicateConstant {
    PredicateValue::Kind kind = PredicateValue::Kind::Null;
    bool boolean = false;
    std::int64_t int64 = 0;
    std::uint64_t uint64 = 0;
    double real = 0;
    QString text;

    PredicateValue value() const;
};

class PredicateExpression {
public:
    enum class Kind { Constant, KeyPath, Variable, Aggregate, Subquery, EvaluatedObject };

    Kind kind() const { return expressionKind; }
    // KeyPath: the dotted path as written ("processImagePath.lastPathComponent"), without SELF.
    const QString &keyPath() const { return path; }
    // Variable: the name after "$".
    const QString &variableName() const { return name; }
    // Aggregate: the elements in order.
    const std::vector<PredicateExpression> &collection() const { return elements; }
    // Constant: the literal.
    const PredicateConstant &constant() const { return literal; }
    // Subquery: the text between the parentheses.
    const QString &subqueryText() const { return name; }

private:
    friend class PredicateParser;
    friend class PredicateEvaluator;

    Kind expressionKind = Kind::Constant;
    QString path;
    QString name;
    std::vector<PredicateExpression> elements;
    PredicateConstant literal;
    // Bound at parse time.
    QString foldedText; // Constant text folded for the comparison's modifiers
    int slot = -1; // KeyPath root
    int lastComponents = 0; // number of trailing .lastPathComponent steps
    bool unknownSubKey = false;
};

class PredicateNode {
public:
    enum class Kind { True, False, And, Or, Not, Comparison };

    Kind kind() const { return nodeKind; }
    // And, Or: the operands in order; Not: its one operand; others: empty.
    const std::vector<PredicateNode> &subpredicates() const { return children; }
    // Comparison only.
    const PredicateExpression &lhs() const { return comparison->lhs; }
    const PredicateExpression &rhs() const { return comparison->rhs; }
    PredicateOperator operatorType() const { return comparison->op; }
    PredicateFold options() const { return comparison->fold; }

private:
    friend class PredicateParser;
    friend class PredicateEvaluator;

    struct ComparisonData {
        PredicateExpression lhs;
        PredicateExpression rhs;
        PredicateOperator op = PredicateOperator::EqualTo;
        PredicateFold fold = PredicateFold::None;
        QRegularExpression regex; // MATCHES with a constant pattern
    };

    Kind nodeKind = Kind::True;
    std::vector<PredicateNode> children;
    std::unique_ptr<ComparisonData> comparison;
    // Set when the result does not depend on the record.
    std::optional<bool> constantResult;
};

class Predicate {
public:
    static constexpr int maxNestingDepth = 200;

    // Parses `text`. Key paths are resolved through `resolver`; without one no key has a value
    // (enough for inspecting the predicate). A failure gives a non-empty message naming the
    // problem and its position.
    static std::expected<Predicate, QString> parse(
        QStringView text, const PredicateKeyResolver *resolver = nullptr);

    // True when the record satisfies the predicate; false also when evaluation fails. The
    // record must answer the slots of the resolver the predicate was parsed with.
    bool evaluate(const PredicateRecord &record) const;
    // The same, except that a result the regular expression engine could not decide (a MATCHES
    // that exceeds maxMatchSteps, and on which the result depends) is an error naming the
    // pattern rather than false.
    std::expected<bool, QString> decide(const PredicateRecord &record) const;

    // What one MATCHES may spend on one text: about a millisecond. Patterns that backtrack
    // without bound, such as "(\w+\s?)*", hit it and are reported instead of taking seconds.
    static constexpr int maxMatchSteps = 250000;
    static QString undecidedMatchMessage(const QString &pattern);

    const PredicateNode &root() const { return *rootNode; }

private:
    explicit Predicate(std::shared_ptr<const PredicateNode> root)
        : rootNode(std::move(root))
    {
    }
    std::shared_ptr<const PredicateNode> rootNode;
};
