/*
 * Walks a parsed predicate tree against one record and reduces it to true, false or unknown. Each
 * comparison turns its two sides into operands, folded as its modifiers ask, and then compares
 * them by exact numeric or text rules. Problems travel beside the result: a flag marks an
 * evaluation that cannot be done, and a pointer remembers the first pattern the regular expression
 * engine gave up on. Predicate::evaluate and Predicate::decide start a new evaluator per call and
 * differ in how they report an unknown result. The same walk, run without a record, decides
 * comparisons of constants.
 */
#include "filter/predicate/PredicateEvaluator.h"

#include "filter/predicate/TextFolding.h"

#include <cmath>
#include <compare>

// Defined beside the evaluator, which reads a constant operand on every evaluation.
PredicateValue PredicateConstant::value() const
{
    switch (kind) {
    case PredicateValue::Kind::Bool:
        return PredicateValue::fromBool(boolean);
    case PredicateValue::Kind::Int:
        return PredicateValue::fromInt(int64);
    case PredicateValue::Kind::UInt:
        return PredicateValue::fromUInt(uint64);
    case PredicateValue::Kind::Double:
        return PredicateValue::fromDouble(real);
    case PredicateValue::Kind::Text:
        return PredicateValue::fromText(text);
    case PredicateValue::Kind::Null:
        return PredicateValue::null();
    case PredicateValue::Kind::Absent:
        break;
    }
    return PredicateValue::absent();
}

namespace {

std::partial_ordering compareDoubleWithInt(double d, std::int64_t i)
{
    if (std::isnan(d))
        return std::partial_ordering::unordered;
    // These two tests keep the cast below defined. The lower bound, -2^63, is itself an int64 and
    // so passes; the upper bound, 2^63, is one past the largest int64 and is already greater.
    if (d < -9223372036854775808.0)
        return std::partial_ordering::less;
    if (d >= 9223372036854775808.0)
        return std::partial_ordering::greater;
    const double whole = std::trunc(d);
    const auto t = std::int64_t(whole);
    if (t != i)
        return t < i ? std::partial_ordering::less : std::partial_ordering::greater;
    // The whole parts are equal, so the fraction decides: -2.5 against -2 truncates to -2 and
    // leaves -0.5, which is less.
    return d - whole <=> 0.0;
}

// Works like compareDoubleWithInt, with the range of uint64: anything below zero is less, and 2^64
// is the first double too large to cast.
std::partial_ordering compareDoubleWithUInt(double d, std::uint64_t u)
{
    if (std::isnan(d))
        return std::partial_ordering::unordered;
    if (d < 0)
        return std::partial_ordering::less;
    if (d >= 18446744073709551616.0)
        return std::partial_ordering::greater;
    const double whole = std::trunc(d);
    const auto t = std::uint64_t(whole);
    if (t != u)
        return t < u ? std::partial_ordering::less : std::partial_ordering::greater;
    return d - whole <=> 0.0;
}

// Turns the order of (b, a) into that of (a, b), so that the mixed comparisons need only the
// double-first form. Unordered stays unordered.
std::partial_ordering flip(std::partial_ordering o)
{
    return 0 <=> o;
}

// Orders two numeric values of any kinds. Booleans become the integers 0 and 1 first, so true
// equals 1 and 1.0 and is less than 2. A NaN on either side gives unordered.
std::partial_ordering compareNumbers(PredicateValue a, PredicateValue b)
{
    using K = PredicateValue::Kind;
    if (a.kind == K::Bool)
        a = PredicateValue::fromInt(a.boolean ? 1 : 0);
    if (b.kind == K::Bool)
        b = PredicateValue::fromInt(b.boolean ? 1 : 0);
    switch (a.kind) {
    case K::Int:
        switch (b.kind) {
        case K::Int:
            return a.int64 <=> b.int64;
        case K::UInt:
            return std::partial_ordering::less; // UInt values are above the int64 range
        case K::Double:
            return flip(compareDoubleWithInt(b.real, a.int64));
        default:
            break;
        }
        break;
    case K::UInt:
        switch (b.kind) {
        case K::Int:
            return std::partial_ordering::greater;
        case K::UInt:
            return a.uint64 <=> b.uint64;
        case K::Double:
            return flip(compareDoubleWithUInt(b.real, a.uint64));
        default:
            break;
        }
        break;
    case K::Double:
        switch (b.kind) {
        case K::Int:
            return compareDoubleWithInt(a.real, b.int64);
        case K::UInt:
            return compareDoubleWithUInt(a.real, b.uint64);
        case K::Double:
            return a.real <=> b.real;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return std::partial_ordering::unordered;
}

// Text is compared as it stands, so any folding must be done before. Two nulls are equivalent but
// null against anything else is unordered, as is text against a number.
std::partial_ordering compareValues(const PredicateValue &a, const PredicateValue &b)
{
    using K = PredicateValue::Kind;
    if (a.kind == K::Text && b.kind == K::Text) {
        const int c = a.text.compare(b.text);
        return c <=> 0;
    }
    if (a.isNumeric() && b.isNumeric())
        return compareNumbers(a, b);
    if (a.kind == K::Null && b.kind == K::Null)
        return std::partial_ordering::equivalent;
    return std::partial_ordering::unordered;
}

// Unordered is not equivalent, so a NaN equals nothing, itself included, and 5 does not equal "5".
bool valuesEqual(const PredicateValue &a, const PredicateValue &b)
{
    if (a.kind == PredicateValue::Kind::Text && b.kind == PredicateValue::Kind::Text)
        return a.text == b.text;
    return compareValues(a, b) == std::partial_ordering::equivalent;
}

// Length in UTF-16 units of the character at i, which must be inside the text. A surrogate pair
// counts as one character of two units; an unpaired surrogate counts as one.
qsizetype charLength(QStringView s, qsizetype i)
{
    return (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
}

// "*" matches any run, "?" one character, "\" makes the next pattern character literal.
// Backtracks only to the last "*", so it runs in O(text x pattern) at worst.
bool likeMatch(QStringView s, QStringView p)
{
    // si and pi are the positions in text and pattern; starP is the pattern position just after
    // the last "*", or -1 before any, and starS is where the text left over by that "*" begins.
    // For "abcbd" LIKE "a*bd", the "*" first takes nothing, "b" matches but "c" is not "d", so the
    // "*" grows to "b" and then "bc", after which "bd" matches to the end.
    qsizetype si = 0, pi = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size()) {
            QChar pc = p[pi];
            if (pc == u'*') {
                starP = ++pi;
                starS = si;
                continue;
            }
            if (pc == u'?') {
                si += charLength(s, si);
                ++pi;
                continue;
            }
            qsizetype step = 1;
            // A backslash that ends the pattern has nothing to escape and is compared as an
            // ordinary character.
            if (pc == u'\\' && pi + 1 < p.size()) {
                pc = p[pi + 1];
                step = 2;
            }
            if (s[si] == pc) {
                ++si;
                pi += step;
                continue;
            }
        }
        // Reached on a mismatch or when the pattern ends before the text. Without an earlier "*"
        // there is nothing to retry; with one, it takes one more whole character, so a retry does
        // not start inside a surrogate pair.
        if (starP < 0)
            return false;
        starS += charLength(s, starS);
        si = starS;
        pi = starP;
    }
    // The text is used up, so what remains of the pattern may only be stars, which match nothing:
    // "ab" matches "ab**" but not "ab?".
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}

} // namespace

// Stands outside the unnamed namespace because the friend declarations in Predicate.h name the
// global class, and it reads the private members of nodes and expressions. Its result fields are
// not reset, so one object serves one evaluation.
class PredicateEvaluator {
public:
    explicit PredicateEvaluator(const PredicateRecord *record)
        : record(record)
    {
    }

    // Set when an operand has no computable value, such as a $variable. The walk then unwinds with
    // False, and callers must check this flag before they trust a result.
    bool failed = false;
    // The pattern of a MATCHES that the regular expression engine gave up on, when the result
    // depended on it.
    const QString *undecidedPattern = nullptr;

    // Three-valued: a comparison the engine could not decide is unknown, and AND, OR and NOT
    // pass that on only where the other operands leave the result open (false AND unknown is
    // false, true OR unknown is true).
    enum class Truth { False, True, Unknown };

    // Evaluates a node and, recursively, its operands. A result fixed at parse time is returned
    // without looking at the operands.
    Truth node(const PredicateNode &n)
    {
        if (n.constantResult)
            return *n.constantResult ? Truth::True : Truth::False;
        switch (n.nodeKind) {
        case PredicateNode::Kind::True:
            return Truth::True;
        case PredicateNode::Kind::False:
            return Truth::False;
        case PredicateNode::Kind::And:
        case PredicateNode::Kind::Or: {
            // The value that settles the node alone: false for AND, true for OR. The loop stops at
            // the first operand that has it; an unknown operand does not stop the loop, since a
            // later one may still settle the result.
            const Truth decisive
                = n.nodeKind == PredicateNode::Kind::And ? Truth::False : Truth::True;
            bool unknown = false;
            for (const auto &c : n.children) {
                const Truth r = node(c);
                // Must come before the decisive test, because the False of a failed operand is a
                // placeholder and not an answer.
                if (failed)
                    return Truth::False;
                if (r == decisive)
                    return decisive;
                unknown = unknown || r == Truth::Unknown;
            }
            if (unknown)
                return Truth::Unknown;
            // No operand was decisive and none unknown, so all had the opposite value. With no
            // operands, AND is true and OR is false.
            return decisive == Truth::False ? Truth::True : Truth::False;
        }
        case PredicateNode::Kind::Not: {
            const Truth r = node(n.children.front());
            // Without this check the placeholder False of a failed operand would be inverted to
            // True.
            if (failed)
                return Truth::False;
            if (r == Truth::Unknown)
                return r;
            return r == Truth::True ? Truth::False : Truth::True;
        }
        case PredicateNode::Kind::Comparison:
            // MATCHES goes its own way because it alone can be unknown; the other operators give a
            // plain bool.
            if (n.comparison->op == PredicateOperator::Matches)
                return matches(*n.comparison);
            return comparison(*n.comparison) ? Truth::True : Truth::False;
        }
        return Truth::False;
    }

private:
    const PredicateRecord *record;

    // One side of a comparison, made ready to compare: either a value or, for {a, b}, a pointer
    // into the predicate tree, which must outlive it. The fold is kept so that aggregate elements
    // can later be prepared in the same way as the other side.
    struct Operand {
        PredicateValue value;
        const PredicateExpression *aggregate = nullptr;
        PredicateFold fold = PredicateFold::None;

        bool missing() const { return !aggregate && value.isAbsent(); }
    };

    // Prepares one side of a comparison. A key without a value gives a missing operand, which
    // makes the comparison false; an expression that cannot be evaluated sets failed, which ends
    // the whole walk.
    Operand operand(const PredicateExpression &e, PredicateFold fold)
    {
        Operand o;
        o.fold = fold;
        switch (e.expressionKind) {
        case PredicateExpression::Kind::Constant:
            o.value = e.literal.value();
            // The parser has already folded the constant for this comparison, so the fold argument
            // plays no part here.
            if (o.value.kind == PredicateValue::Kind::Text)
                o.value.text = e.foldedText;
            return o;
        case PredicateExpression::Kind::KeyPath: {
            // Covers an unresolved key, a sub-key that has no meaning, and the run without a
            // record.
            if (e.slot < 0 || e.unknownSubKey || !record)
                return o;
            PredicateValue v = record->value(e.slot);
            if (v.kind == PredicateValue::Kind::Text) {
                // The record is asked for the folded text of the whole slot, and the path
                // component is cut from that afterwards, so the record's folding is requested per
                // slot and fold and not per component.
                if (fold != PredicateFold::None)
                    v.text = record->foldedText(e.slot, fold);
                for (int k = 0; k < e.lastComponents; ++k)
                    v.text = lastPathComponentView(v.text);
            } else if (e.lastComponents > 0) {
                // A path component can be taken from text only, so asking it of a number gives no
                // value instead of the number itself.
                return o;
            }
            o.value = v;
            return o;
        }
        case PredicateExpression::Kind::Aggregate:
            o.aggregate = &e;
            return o;
        case PredicateExpression::Kind::Variable:
        case PredicateExpression::Kind::Subquery:
        case PredicateExpression::Kind::EvaluatedObject:
            failed = true;
            return o;
        }
        return o;
    }

    bool equalOperands(const Operand &a, const Operand &b)
    {
        if (a.aggregate || b.aggregate)
            return false;
        return valuesEqual(a.value, b.value);
    }

    // Serves both x IN {a, b} and {a, b} CONTAINS x. Elements are folded like x, so that "ABC"
    // IN[c] {"abc"} compares like with like. An element without a value is skipped, and an empty
    // aggregate gives false.
    bool anyElementEqual(const PredicateExpression &aggregate, const Operand &x)
    {
        if (x.aggregate)
            return false;
        for (const auto &element : aggregate.elements) {
            const Operand e = operand(element, x.fold);
            if (failed)
                return false;
            if (!e.missing() && equalOperands(e, x))
                return true;
        }
        return false;
    }

    static bool bothText(const Operand &a, const Operand &b)
    {
        return !a.aggregate && !b.aggregate && a.value.kind == PredicateValue::Kind::Text
            && b.value.kind == PredicateValue::Kind::Text;
    }

    // Each accept function tests the order against zero, and an unordered result fails all four
    // tests. So both 5 < "a" and 5 >= "a" are false.
    bool ordered(const Operand &a, const Operand &b, bool (*accept)(std::partial_ordering))
    {
        if (a.aggregate || b.aggregate)
            return false;
        return accept(compareValues(a.value, b.value));
    }

    // Runs the regular expression compiled into the comparison; the right operand is not
    // evaluated. Only the diacritic part of the fold is applied to the text, so its letter case
    // reaches the engine unchanged.
    Truth matches(const PredicateNode::ComparisonData &c)
    {
        const Operand a = operand(c.lhs, c.fold & PredicateFold::Diacritics);
        if (failed || a.aggregate || a.value.kind != PredicateValue::Kind::Text)
            return Truth::False;
        const QRegularExpressionMatch m = c.regex.match(a.value.text);
        // An invalid match is the engine giving up (its step limit, or its stack), not a
        // mismatch.
        if (!m.isValid()) {
            // Keeps the first such pattern. The pointer leads into the predicate tree and is valid
            // as long as that tree is.
            if (!undecidedPattern)
                undecidedPattern = &c.rhs.literal.text;
            return Truth::Unknown;
        }
        return m.hasMatch() ? Truth::True : Truth::False;
    }

    bool comparison(const PredicateNode::ComparisonData &c)
    {
        const PredicateFold lhsFold
            = c.op == PredicateOperator::Matches ? (c.fold & PredicateFold::Diacritics) : c.fold;
        const Operand a = operand(c.lhs, lhsFold);
        if (failed)
            return false;
        const Operand b = operand(c.rhs, c.fold);
        // This precedes the operators, so a missing key makes != false as well: on a record
        // without the key, key != "x" does not hold.
        if (failed || a.missing() || b.missing())
            return false;
        switch (c.op) {
        case PredicateOperator::EqualTo:
            return equalOperands(a, b);
        case PredicateOperator::NotEqualTo:
            // The plain negation of equality, so values of different kinds, such as 5 and "5",
            // count as not equal.
            return !equalOperands(a, b);
        case PredicateOperator::LessThan:
            return ordered(a, b, [](std::partial_ordering o) { return o < 0; });
        case PredicateOperator::LessThanOrEqualTo:
            return ordered(a, b, [](std::partial_ordering o) { return o <= 0; });
        case PredicateOperator::GreaterThan:
            return ordered(a, b, [](std::partial_ordering o) { return o > 0; });
        case PredicateOperator::GreaterThanOrEqualTo:
            return ordered(a, b, [](std::partial_ordering o) { return o >= 0; });
        case PredicateOperator::Contains:
            if (a.aggregate)
                return anyElementEqual(*a.aggregate, b);
            return bothText(a, b) && !b.value.text.isEmpty() && a.value.text.contains(b.value.text);
        case PredicateOperator::BeginsWith:
            return bothText(a, b) && !b.value.text.isEmpty()
                && a.value.text.startsWith(b.value.text);
        case PredicateOperator::EndsWith:
            return bothText(a, b) && !b.value.text.isEmpty() && a.value.text.endsWith(b.value.text);
        case PredicateOperator::Like:
            return bothText(a, b) && likeMatch(a.value.text, b.value.text);
        case PredicateOperator::Matches:
            return false; // decided by matches()
        case PredicateOperator::In:
            // For text the roles are the reverse of CONTAINS: "ell" IN "hello" is true because the
            // right side contains the left.
            if (b.aggregate)
                return anyElementEqual(*b.aggregate, a);
            return bothText(a, b) && !a.value.text.isEmpty() && b.value.text.contains(a.value.text);
        case PredicateOperator::Between: {
            if (a.aggregate || !b.aggregate || b.aggregate->elements.size() != 2)
                return false;
            // The bounds may be keys or constants, so each is prepared like an ordinary operand.
            // Both ends are included and are not reordered: BETWEEN {1, 10} accepts 1 and 10,
            // while BETWEEN {10, 1} accepts nothing.
            const Operand lo = operand(b.aggregate->elements[0], c.fold);
            const Operand hi = operand(b.aggregate->elements[1], c.fold);
            if (failed || lo.missing() || hi.missing())
                return false;
            return ordered(a, lo, [](std::partial_ordering o) { return o >= 0; })
                && ordered(a, hi, [](std::partial_ordering o) { return o <= 0; });
        }
        }
        return false;
    }
};

// Unknown counts as false here. As NOT leaves unknown unchanged, neither an undecided MATCHES nor
// its negation satisfies the predicate.
bool Predicate::evaluate(const PredicateRecord &record) const
{
    PredicateEvaluator evaluator(&record);
    const bool result = evaluator.node(*rootNode) == PredicateEvaluator::Truth::True;
    return result && !evaluator.failed;
}

std::expected<bool, QString> Predicate::decide(const PredicateRecord &record) const
{
    PredicateEvaluator evaluator(&record);
    const PredicateEvaluator::Truth result = evaluator.node(*rootNode);
    // A failed evaluation is an ordinary false and not an error, and it takes precedence over an
    // undecided match.
    if (evaluator.failed)
        return false;
    // Unknown originates only in matches(), which records a pattern before it returns, so the
    // pointer is set here.
    if (result == PredicateEvaluator::Truth::Unknown)
        return std::unexpected(undecidedMatchMessage(*evaluator.undecidedPattern));
    return result == PredicateEvaluator::Truth::True;
}

// Keeps the first 80 UTF-16 units of a long pattern and adds an ellipsis, which bounds the length
// of the message.
QString Predicate::undecidedMatchMessage(const QString &pattern)
{
    QString shown = pattern;
    if (shown.size() > 80)
        shown = shown.first(80) + QStringLiteral("…");
    return QStringLiteral("MATCHES \"%1\" could not be decided for an entry: the regular "
                          "expression needs more than %2 backtracking steps")
        .arg(shown)
        .arg(maxMatchSteps);
}

// The operands must be constants and, for MATCHES, the expression must already be compiled. With
// no record a key looks missing and would give a false that is not true of every record. For
// example, 1 < 2 gives true, while $x == 1 sets failed and gives nothing.
std::optional<bool> constantComparisonResult(const PredicateNode &comparison)
{
    PredicateEvaluator evaluator(nullptr);
    const PredicateEvaluator::Truth r = evaluator.node(comparison);
    if (evaluator.failed || r == PredicateEvaluator::Truth::Unknown)
        return std::nullopt;
    return r == PredicateEvaluator::Truth::True;
}
