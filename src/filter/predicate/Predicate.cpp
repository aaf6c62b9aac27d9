#include "filter/predicate/Predicate.h"

#include "base/HexDigit.h"
#include "filter/predicate/TextFolding.h"

#include <QLocale>
#include <cmath>
#include <compare>
#include <limits>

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

// ---------------------------------------------------------------------------------------------
// Lexer

namespace {

enum class Tok {
    End,
    Word, // identifiers and keywords
    HashWord, // #word: always a key
    Variable, // $name
    String,
    Number,
    LParen,
    RParen,
    LBrace,
    RBrace,
    LBracket,
    RBracket,
    Comma,
    Dot,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    AndAnd,
    OrOr,
    Bang,
    Minus,
    Arithmetic, // + * / **
    Format, // %@, %K, ...
    At, // @count and the like
};

struct Token {
    Tok kind = Tok::End;
    qsizetype pos = 0;
    qsizetype length = 0;
    QString text; // Word, HashWord, Variable (without the sigil), String (unescaped)
    PredicateConstant number;
};

struct ParseFailure {
    QString reason;
    qsizetype pos;
};

bool isWordStart(QChar c)
{
    return c == u'_' || c.isLetter();
}

bool isWordChar(QChar c)
{
    return c == u'_' || c.isLetterOrNumber() || c.category() == QChar::Mark_NonSpacing
        || c.category() == QChar::Mark_SpacingCombining;
}

class Lexer {
public:
    explicit Lexer(QStringView text)
        : src(text)
    {
    }

    std::vector<Token> run()
    {
        std::vector<Token> tokens;
        for (;;) {
            while (i < src.size() && src[i].isSpace())
                ++i;
            Token t;
            t.pos = i;
            if (i >= src.size()) {
                t.kind = Tok::End;
                tokens.push_back(std::move(t));
                return tokens;
            }
            lexOne(t);
            t.length = i - t.pos;
            tokens.push_back(std::move(t));
        }
    }

private:
    QStringView src;
    qsizetype i = 0;

    QChar at(qsizetype k) const { return k < src.size() ? src[k] : QChar(); }

    void lexOne(Token &t)
    {
        const QChar c = src[i];
        const QChar next = at(i + 1);
        switch (c.unicode()) {
        case '(':
            ++i, t.kind = Tok::LParen;
            return;
        case ')':
            ++i, t.kind = Tok::RParen;
            return;
        case '{':
            ++i, t.kind = Tok::LBrace;
            return;
        case '}':
            ++i, t.kind = Tok::RBrace;
            return;
        case '[':
            ++i, t.kind = Tok::LBracket;
            return;
        case ']':
            ++i, t.kind = Tok::RBracket;
            return;
        case ',':
            ++i, t.kind = Tok::Comma;
            return;
        case '=':
            t.kind = Tok::Eq;
            if (next == u'=') {
                i += 2;
            } else if (next == u'<') {
                i += 2, t.kind = Tok::Le;
            } else if (next == u'>') {
                i += 2, t.kind = Tok::Ge;
            } else {
                ++i;
            }
            return;
        case '!':
            if (next == u'=')
                i += 2, t.kind = Tok::Ne;
            else
                ++i, t.kind = Tok::Bang;
            return;
        case '<':
            if (next == u'=')
                i += 2, t.kind = Tok::Le;
            else if (next == u'>')
                i += 2, t.kind = Tok::Ne;
            else
                ++i, t.kind = Tok::Lt;
            return;
        case '>':
            if (next == u'=')
                i += 2, t.kind = Tok::Ge;
            else
                ++i, t.kind = Tok::Gt;
            return;
        case '&':
            if (next != u'&')
                throw ParseFailure{
                    QStringLiteral("a single \"&\" is not an operator; use && or AND"), i};
            i += 2, t.kind = Tok::AndAnd;
            return;
        case '|':
            if (next != u'|')
                throw ParseFailure{
                    QStringLiteral("a single \"|\" is not an operator; use || or OR"), i};
            i += 2, t.kind = Tok::OrOr;
            return;
        case '-':
            ++i, t.kind = Tok::Minus;
            return;
        case '+':
        case '/':
            ++i, t.kind = Tok::Arithmetic;
            return;
        case '*':
            i += next == u'*' ? 2 : 1;
            t.kind = Tok::Arithmetic;
            return;
        case '%':
            ++i, t.kind = Tok::Format;
            return;
        case '@':
            ++i, t.kind = Tok::At;
            return;
        case '"':
        case '\'':
            lexString(t, c);
            return;
        case '$':
            ++i;
            if (!isWordStart(at(i)))
                throw ParseFailure{QStringLiteral("expected a variable name after \"$\""), t.pos};
            t.kind = Tok::Variable;
            t.text = lexWord();
            return;
        case '#':
            ++i;
            if (!isWordStart(at(i)))
                throw ParseFailure{QStringLiteral("expected a key name after \"#\""), t.pos};
            t.kind = Tok::HashWord;
            t.text = lexWord();
            return;
        case '.':
            if (next.isDigit()) {
                lexNumber(t);
                return;
            }
            ++i, t.kind = Tok::Dot;
            return;
        default:
            break;
        }
        if (c.isDigit() && c.unicode() < 0x80) {
            lexNumber(t);
            return;
        }
        if (isWordStart(c)) {
            t.kind = Tok::Word;
            t.text = lexWord();
            return;
        }
        throw ParseFailure{
            QStringLiteral("unexpected character \"%1\"")
                .arg(src.sliced(i, c.isHighSurrogate() && at(i + 1).isLowSurrogate() ? 2 : 1)),
            i};
    }

    QString lexWord()
    {
        const qsizetype start = i;
        while (i < src.size() && isWordChar(src[i]))
            ++i;
        return src.sliced(start, i - start).toString();
    }

    void lexString(Token &t, QChar quote)
    {
        t.kind = Tok::String;
        ++i;
        QString out;
        for (;;) {
            if (i >= src.size())
                throw ParseFailure{QStringLiteral("the quoted text is not closed"), t.pos};
            const QChar c = src[i];
            if (c == quote) {
                ++i;
                break;
            }
            if (c != u'\\') {
                out.append(c);
                ++i;
                continue;
            }
            const QChar e = at(i + 1);
            switch (e.unicode()) {
            case '\\':
            case '"':
            case '\'':
                out.append(e);
                i += 2;
                break;
            case 'n':
                out.append(u'\n');
                i += 2;
                break;
            case 'r':
                out.append(u'\r');
                i += 2;
                break;
            case 't':
                out.append(u'\t');
                i += 2;
                break;
            case '0':
                out.append(QChar(0));
                i += 2;
                break;
            case 'u': {
                int value = 0;
                for (int k = 0; k < 4; ++k) {
                    const int d = hexDigitValue(at(i + 2 + k));
                    if (d < 0)
                        throw ParseFailure{
                            QStringLiteral("\\u must be followed by four hex digits"), i};
                    value = value * 16 + d;
                }
                out.append(QChar(char16_t(value)));
                i += 6;
                break;
            }
            default:
                // Kept as written, so that "\d" reaches a regular expression unchanged.
                out.append(c);
                ++i;
                break;
            }
        }
        t.text = std::move(out);
    }

    void lexNumber(Token &t)
    {
        t.kind = Tok::Number;
        const qsizetype start = i;
        if (src[i] == u'0' && (at(i + 1) == u'x' || at(i + 1) == u'X')) {
            i += 2;
            std::uint64_t value = 0;
            const qsizetype digitsStart = i;
            while (hexDigitValue(at(i)) >= 0) {
                if (value > (std::numeric_limits<std::uint64_t>::max() >> 4))
                    throw ParseFailure{QStringLiteral("the number is too large"), start};
                value = value * 16 + std::uint64_t(hexDigitValue(at(i)));
                ++i;
            }
            if (i == digitsStart)
                throw ParseFailure{QStringLiteral("expected hex digits after \"0x\""), start};
            if (isWordChar(at(i)))
                throw ParseFailure{QStringLiteral("malformed number"), start};
            setUnsigned(t.number, value);
            return;
        }
        bool isDecimal = false;
        while (at(i).isDigit() && at(i).unicode() < 0x80)
            ++i;
        if (at(i) == u'.' && at(i + 1).isDigit()) {
            isDecimal = true;
            ++i;
            while (at(i).isDigit() && at(i).unicode() < 0x80)
                ++i;
        }
        if (at(i) == u'e' || at(i) == u'E') {
            qsizetype k = i + 1;
            if (at(k) == u'+' || at(k) == u'-')
                ++k;
            if (at(k).isDigit()) {
                isDecimal = true;
                i = k;
                while (at(i).isDigit() && at(i).unicode() < 0x80)
                    ++i;
            }
        }
        if (isWordChar(at(i)))
            throw ParseFailure{QStringLiteral("malformed number"), start};
        const QStringView lexeme = src.sliced(start, i - start);
        if (!isDecimal) {
            std::uint64_t value = 0;
            bool overflow = false;
            for (QChar d : lexeme) {
                const std::uint64_t digit = std::uint64_t(d.unicode() - '0');
                if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                    overflow = true;
                    break;
                }
                value = value * 10 + digit;
            }
            if (!overflow) {
                setUnsigned(t.number, value);
                return;
            }
        }
        bool ok = false;
        const double d = QLocale::c().toDouble(lexeme, &ok);
        if (!ok || !std::isfinite(d))
            throw ParseFailure{QStringLiteral("the number is out of range"), start};
        t.number.kind = PredicateValue::Kind::Double;
        t.number.real = d;
    }

    static void setUnsigned(PredicateConstant &c, std::uint64_t value)
    {
        if (value <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            c.kind = PredicateValue::Kind::Int;
            c.int64 = std::int64_t(value);
        } else {
            c.kind = PredicateValue::Kind::UInt;
            c.uint64 = value;
        }
    }
};

bool isKeyword(const Token &t, QLatin1StringView word)
{
    return t.kind == Tok::Word && t.text.compare(word, Qt::CaseInsensitive) == 0;
}

// Words that end an expression or start another part of the grammar; a key spelled like one of
// them must be written with "#".
bool isReservedWord(const Token &t)
{
    static const char *const words[]
        = {"AND", "OR", "NOT", "IN", "LIKE", "MATCHES", "CONTAINS", "BEGINSWITH", "ENDSWITH",
            "BETWEEN", "TRUEPREDICATE", "FALSEPREDICATE", "TRUE", "FALSE", "YES", "NO", "NULL",
            "NIL", "SELF", "ANY", "SOME", "ALL", "NONE", "SUBQUERY", "FUNCTION", "CAST", "TERNARY",
            "FETCH", "ANYKEY", "FIRST", "LAST", "SIZE", "UNION", "INTERSECT", "MINUS", "DISTINCT"};
    if (t.kind != Tok::Word)
        return false;
    for (const char *w : words) {
        if (isKeyword(t, QLatin1StringView(w)))
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Evaluator

namespace {

std::partial_ordering compareDoubleWithInt(double d, std::int64_t i)
{
    if (std::isnan(d))
        return std::partial_ordering::unordered;
    if (d < -9223372036854775808.0)
        return std::partial_ordering::less;
    if (d >= 9223372036854775808.0)
        return std::partial_ordering::greater;
    const double whole = std::trunc(d);
    const auto t = std::int64_t(whole);
    if (t != i)
        return t < i ? std::partial_ordering::less : std::partial_ordering::greater;
    return d - whole <=> 0.0;
}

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

std::partial_ordering flip(std::partial_ordering o)
{
    return 0 <=> o;
}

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

bool valuesEqual(const PredicateValue &a, const PredicateValue &b)
{
    if (a.kind == PredicateValue::Kind::Text && b.kind == PredicateValue::Kind::Text)
        return a.text == b.text;
    return compareValues(a, b) == std::partial_ordering::equivalent;
}

qsizetype charLength(QStringView s, qsizetype i)
{
    return (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
}

// "*" matches any run, "?" one character, "\" makes the next pattern character literal.
// Backtracks only to the last "*", so it runs in O(text x pattern) at worst.
bool likeMatch(QStringView s, QStringView p)
{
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
        if (starP < 0)
            return false;
        starS += charLength(s, starS);
        si = starS;
        pi = starP;
    }
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}

} // namespace

class PredicateEvaluator {
public:
    explicit PredicateEvaluator(const PredicateRecord *record)
        : record(record)
    {
    }

    bool failed = false;
    // The pattern of a MATCHES that the regular expression engine gave up on, when the result
    // depended on it.
    const QString *undecidedPattern = nullptr;

    // Three-valued: a comparison the engine could not decide is unknown, and AND, OR and NOT
    // pass that on only where the other operands leave the result open (false AND unknown is
    // false, true OR unknown is true).
    enum class Truth { False, True, Unknown };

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
            const Truth decisive
                = n.nodeKind == PredicateNode::Kind::And ? Truth::False : Truth::True;
            bool unknown = false;
            for (const auto &c : n.children) {
                const Truth r = node(c);
                if (failed)
                    return Truth::False;
                if (r == decisive)
                    return decisive;
                unknown = unknown || r == Truth::Unknown;
            }
            if (unknown)
                return Truth::Unknown;
            return decisive == Truth::False ? Truth::True : Truth::False;
        }
        case PredicateNode::Kind::Not: {
            const Truth r = node(n.children.front());
            if (failed)
                return Truth::False;
            if (r == Truth::Unknown)
                return r;
            return r == Truth::True ? Truth::False : Truth::True;
        }
        case PredicateNode::Kind::Comparison:
            if (n.comparison->op == PredicateOperator::Matches)
                return matches(*n.comparison);
            return comparison(*n.comparison) ? Truth::True : Truth::False;
        }
        return Truth::False;
    }

private:
    const PredicateRecord *record;

    struct Operand {
        PredicateValue value;
        const PredicateExpression *aggregate = nullptr;
        PredicateFold fold = PredicateFold::None;

        bool missing() const { return !aggregate && value.isAbsent(); }
    };

    Operand operand(const PredicateExpression &e, PredicateFold fold)
    {
        Operand o;
        o.fold = fold;
        switch (e.expressionKind) {
        case PredicateExpression::Kind::Constant:
            o.value = e.literal.value();
            if (o.value.kind == PredicateValue::Kind::Text)
                o.value.text = e.foldedText;
            return o;
        case PredicateExpression::Kind::KeyPath: {
            if (e.slot < 0 || e.unknownSubKey || !record)
                return o;
            PredicateValue v = record->value(e.slot);
            if (v.kind == PredicateValue::Kind::Text) {
                if (fold != PredicateFold::None)
                    v.text = record->foldedText(e.slot, fold);
                for (int k = 0; k < e.lastComponents; ++k)
                    v.text = lastPathComponentView(v.text);
            } else if (e.lastComponents > 0) {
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

    bool ordered(const Operand &a, const Operand &b, bool (*accept)(std::partial_ordering))
    {
        if (a.aggregate || b.aggregate)
            return false;
        return accept(compareValues(a.value, b.value));
    }

    Truth matches(const PredicateNode::ComparisonData &c)
    {
        const Operand a = operand(c.lhs, c.fold & PredicateFold::Diacritics);
        if (failed || a.aggregate || a.value.kind != PredicateValue::Kind::Text)
            return Truth::False;
        const QRegularExpressionMatch m = c.regex.match(a.value.text);
        // An invalid match is the engine giving up (its step limit, or its stack), not a
        // mismatch.
        if (!m.isValid()) {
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
        if (failed || a.missing() || b.missing())
            return false;
        switch (c.op) {
        case PredicateOperator::EqualTo:
            return equalOperands(a, b);
        case PredicateOperator::NotEqualTo:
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
            if (b.aggregate)
                return anyElementEqual(*b.aggregate, a);
            return bothText(a, b) && !a.value.text.isEmpty() && b.value.text.contains(a.value.text);
        case PredicateOperator::Between: {
            if (a.aggregate || !b.aggregate || b.aggregate->elements.size() != 2)
                return false;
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
    if (evaluator.failed)
        return false;
    if (result == PredicateEvaluator::Truth::Unknown)
        return std::unexpected(undecidedMatchMessage(*evaluator.undecidedPattern));
    return result == PredicateEvaluator::Truth::True;
}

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

// ---------------------------------------------------------------------------------------------
// Parser

class PredicateParser {
public:
    PredicateParser(
        QStringView text, std::vector<Token> tokens, const PredicateKeyResolver *resolver)
        : source(text)
        , tokens(std::move(tokens))
        , resolver(resolver)
    {
    }

    PredicateNode parseAll()
    {
        PredicateNode n = parseOr();
        if (peek().kind != Tok::End)
            fail(QStringLiteral("unexpected %1").arg(describe(peek())), peek());
        return n;
    }

private:
    QStringView source;
    std::vector<Token> tokens;
    const PredicateKeyResolver *resolver;
    std::size_t index = 0;
    int depth = 0;

    const Token &peek(std::size_t ahead = 0) const
    {
        return tokens[std::min(index + ahead, tokens.size() - 1)];
    }
    const Token &advance()
    {
        const Token &t = tokens[index];
        if (index + 1 < tokens.size())
            ++index;
        return t;
    }

    [[noreturn]] static void fail(const QString &reason, const Token &at)
    {
        throw ParseFailure{reason, at.pos};
    }

    QString describe(const Token &t) const
    {
        if (t.kind == Tok::End)
            return QStringLiteral("end of text");
        QStringView lexeme = source.sliced(t.pos, t.length);
        if (lexeme.size() > 40)
            return QStringLiteral("\"%1…\"").arg(lexeme.first(40));
        return QStringLiteral("\"%1\"").arg(lexeme);
    }

    void enter(const Token &at)
    {
        if (++depth > Predicate::maxNestingDepth)
            fail(QStringLiteral("the predicate is nested more than %1 levels deep")
                     .arg(Predicate::maxNestingDepth),
                at);
    }

    static bool isOr(const Token &t)
    {
        return t.kind == Tok::OrOr || isKeyword(t, QLatin1StringView("OR"));
    }
    static bool isAnd(const Token &t)
    {
        return t.kind == Tok::AndAnd || isKeyword(t, QLatin1StringView("AND"));
    }
    static bool isNot(const Token &t)
    {
        return t.kind == Tok::Bang || isKeyword(t, QLatin1StringView("NOT"));
    }

    static void finishCompound(PredicateNode &n)
    {
        bool allConstant = true;
        for (const auto &c : n.children)
            allConstant = allConstant && c.constantResult.has_value();
        if (!allConstant)
            return;
        const bool isAnd = n.nodeKind == PredicateNode::Kind::And;
        bool result = isAnd;
        for (const auto &c : n.children)
            result = isAnd ? (result && *c.constantResult) : (result || *c.constantResult);
        n.constantResult = result;
    }

    PredicateNode parseChain(PredicateNode::Kind kind, bool (*isSeparator)(const Token &),
        PredicateNode (PredicateParser::*operand)())
    {
        PredicateNode first = (this->*operand)();
        if (!isSeparator(peek()))
            return first;
        PredicateNode n;
        n.nodeKind = kind;
        n.children.push_back(std::move(first));
        while (isSeparator(peek())) {
            advance();
            n.children.push_back((this->*operand)());
        }
        finishCompound(n);
        return n;
    }

    PredicateNode parseOr()
    {
        return parseChain(PredicateNode::Kind::Or, isOr, &PredicateParser::parseAnd);
    }
    PredicateNode parseAnd()
    {
        return parseChain(PredicateNode::Kind::And, isAnd, &PredicateParser::parseNot);
    }

    PredicateNode parseNot()
    {
        int count = 0;
        while (isNot(peek())) {
            enter(peek());
            advance();
            ++count;
        }
        PredicateNode n = parsePrimary();
        for (int k = 0; k < count; ++k) {
            PredicateNode wrapper;
            wrapper.nodeKind = PredicateNode::Kind::Not;
            if (n.constantResult)
                wrapper.constantResult = !*n.constantResult;
            wrapper.children.push_back(std::move(n));
            n = std::move(wrapper);
        }
        depth -= count;
        return n;
    }

    PredicateNode parsePrimary()
    {
        const Token &t = peek();
        if (t.kind == Tok::LParen) {
            enter(t);
            advance();
            PredicateNode n = parseOr();
            if (peek().kind != Tok::RParen)
                fail(QStringLiteral("expected \")\" but found %1").arg(describe(peek())), peek());
            advance();
            --depth;
            return n;
        }
        if (isKeyword(t, QLatin1StringView("TRUEPREDICATE"))
            || isKeyword(t, QLatin1StringView("FALSEPREDICATE"))) {
            advance();
            PredicateNode n;
            n.nodeKind = isKeyword(t, QLatin1StringView("TRUEPREDICATE"))
                ? PredicateNode::Kind::True
                : PredicateNode::Kind::False;
            n.constantResult = n.nodeKind == PredicateNode::Kind::True;
            return n;
        }
        if (t.kind == Tok::End)
            fail(QStringLiteral("expected a predicate but found the end of the text"), t);
        return parseComparison();
    }

    std::optional<PredicateOperator> comparisonOperator(const Token &t) const
    {
        switch (t.kind) {
        case Tok::Eq:
            return PredicateOperator::EqualTo;
        case Tok::Ne:
            return PredicateOperator::NotEqualTo;
        case Tok::Lt:
            return PredicateOperator::LessThan;
        case Tok::Le:
            return PredicateOperator::LessThanOrEqualTo;
        case Tok::Gt:
            return PredicateOperator::GreaterThan;
        case Tok::Ge:
            return PredicateOperator::GreaterThanOrEqualTo;
        case Tok::Word:
            break;
        default:
            return std::nullopt;
        }
        static const std::pair<const char *, PredicateOperator> words[] = {
            {"CONTAINS", PredicateOperator::Contains},
            {"BEGINSWITH", PredicateOperator::BeginsWith},
            {"ENDSWITH", PredicateOperator::EndsWith},
            {"LIKE", PredicateOperator::Like},
            {"MATCHES", PredicateOperator::Matches},
            {"IN", PredicateOperator::In},
            {"BETWEEN", PredicateOperator::Between},
        };
        for (const auto &[word, op] : words) {
            if (isKeyword(t, QLatin1StringView(word)))
                return op;
        }
        return std::nullopt;
    }

    PredicateFold parseModifiers()
    {
        if (peek().kind != Tok::LBracket)
            return PredicateFold::None;
        const Token &open = advance();
        const Token &letters = peek();
        if (letters.kind != Tok::Word)
            fail(QStringLiteral("expected modifier letters such as c or cd after \"[\""), open);
        PredicateFold fold = PredicateFold::None;
        for (QChar c : letters.text) {
            switch (c.toLower().unicode()) {
            case 'c':
                fold = fold | PredicateFold::Case;
                break;
            case 'd':
                fold = fold | PredicateFold::Diacritics;
                break;
            case 'n':
                break; // normalised comparison: our comparisons are already exact
            default:
                fail(QStringLiteral("unknown comparison modifier \"%1\"; use [c], [d] or [cd]")
                         .arg(c),
                    letters);
            }
        }
        advance();
        if (peek().kind != Tok::RBracket)
            fail(QStringLiteral("expected \"]\" after the modifier"), peek());
        advance();
        return fold;
    }

    PredicateNode parseComparison()
    {
        const Token &start = peek();
        if (isKeyword(start, QLatin1StringView("ANY"))
            || isKeyword(start, QLatin1StringView("SOME"))
            || isKeyword(start, QLatin1StringView("ALL"))
            || isKeyword(start, QLatin1StringView("NONE")))
            fail(QStringLiteral("%1 is not supported: entries hold no collections")
                     .arg(start.text.toUpper()),
                start);
        auto data = std::make_unique<PredicateNode::ComparisonData>();
        data->lhs = parseExpression();
        const Token &opToken = peek();
        const auto op = comparisonOperator(opToken);
        if (!op) {
            if (opToken.kind == Tok::End)
                fail(QStringLiteral("expected a comparison operator such as == after %1")
                         .arg(describe(tokens[index - 1])),
                    opToken);
            fail(QStringLiteral("expected a comparison operator such as == but found %1")
                     .arg(describe(opToken)),
                opToken);
        }
        advance();
        data->op = *op;
        data->fold = parseModifiers();
        if (peek().kind == Tok::End)
            fail(QStringLiteral("expected a value after %1").arg(describe(opToken)), peek());
        const Token &rhsToken = peek();
        data->rhs = parseExpression();
        bindComparison(*data, rhsToken);

        PredicateNode n;
        n.nodeKind = PredicateNode::Kind::Comparison;
        n.comparison = std::move(data);
        if (isConstant(n.comparison->lhs) && isConstant(n.comparison->rhs)) {
            PredicateEvaluator evaluator(nullptr);
            const PredicateEvaluator::Truth r = evaluator.node(n);
            // An undecided match stays to be reported when the predicate is evaluated.
            if (!evaluator.failed && r != PredicateEvaluator::Truth::Unknown)
                n.constantResult = r == PredicateEvaluator::Truth::True;
        }
        return n;
    }

    static bool isConstant(const PredicateExpression &e)
    {
        if (e.expressionKind == PredicateExpression::Kind::Constant)
            return true;
        if (e.expressionKind != PredicateExpression::Kind::Aggregate)
            return false;
        for (const auto &element : e.elements) {
            if (!isConstant(element))
                return false;
        }
        return true;
    }

    static void foldConstants(PredicateExpression &e, PredicateFold fold)
    {
        if (e.expressionKind == PredicateExpression::Kind::Constant
            && e.literal.kind == PredicateValue::Kind::Text)
            e.foldedText = foldPredicateText(e.literal.text, fold);
        for (auto &element : e.elements)
            foldConstants(element, fold);
    }

    void bindComparison(PredicateNode::ComparisonData &c, const Token &rhsToken)
    {
        if (c.op == PredicateOperator::Matches) {
            foldConstants(c.lhs, c.fold & PredicateFold::Diacritics);
            if (c.rhs.expressionKind != PredicateExpression::Kind::Constant
                || c.rhs.literal.kind != PredicateValue::Kind::Text)
                fail(QStringLiteral("MATCHES needs a quoted regular expression on its right"),
                    rhsToken);
            QString pattern = c.rhs.literal.text;
            if ((c.fold & PredicateFold::Diacritics) != PredicateFold::None)
                pattern = foldPredicateText(pattern, PredicateFold::Diacritics);
            c.rhs.foldedText = pattern;
            QRegularExpression::PatternOptions options
                = QRegularExpression::UseUnicodePropertiesOption;
            if ((c.fold & PredicateFold::Case) != PredicateFold::None)
                options |= QRegularExpression::CaseInsensitiveOption;
            // Checked alone first: a pattern such as "a)|(b" would otherwise escape the anchors.
            const QRegularExpression alone(pattern, options);
            if (!alone.isValid())
                fail(QStringLiteral("invalid regular expression: %1").arg(alone.errorString()),
                    rhsToken);
            // The step limit bounds what one entry can cost; a pattern cannot raise it, since
            // such settings are only read at the very start of the pattern.
            c.regex
                = QRegularExpression(QStringLiteral("(*LIMIT_MATCH=%1)\\A(?:%2)\\z")
                                         .arg(QString::number(Predicate::maxMatchSteps), pattern),
                    options);
            if (!c.regex.isValid())
                fail(QStringLiteral("invalid regular expression: %1").arg(c.regex.errorString()),
                    rhsToken);
            c.regex.optimize();
            return;
        }
        if (c.op == PredicateOperator::Between
            && (c.rhs.expressionKind != PredicateExpression::Kind::Aggregate
                || c.rhs.elements.size() != 2))
            fail(QStringLiteral("BETWEEN needs two values in braces, as in BETWEEN {1, 5}"),
                rhsToken);
        foldConstants(c.lhs, c.fold);
        foldConstants(c.rhs, c.fold);
    }

    void bindKeyPath(PredicateExpression &e, const QStringList &components)
    {
        e.expressionKind = PredicateExpression::Kind::KeyPath;
        e.path = components.join(u'.');
        e.slot = resolver ? resolver->slotForKey(components.front()) : -1;
        for (qsizetype k = 1; k < components.size(); ++k) {
            if (components[k] == QLatin1StringView("lastPathComponent"))
                ++e.lastComponents;
            else
                e.unknownSubKey = true;
        }
    }

    QStringList keyPathRest(QStringList components)
    {
        while (peek().kind == Tok::Dot) {
            advance();
            const Token &t = peek();
            if (t.kind == Tok::At)
                fail(QStringLiteral("collection operators such as @count are not supported"), t);
            if (t.kind != Tok::Word && t.kind != Tok::HashWord)
                fail(QStringLiteral("expected a key name after \".\""), t);
            components.append(t.text);
            advance();
        }
        return components;
    }

    PredicateExpression parseExpression()
    {
        PredicateExpression e = parseOperand();
        const Token &t = peek();
        if (t.kind == Tok::LBracket)
            fail(QStringLiteral("subscripts such as [FIRST] are not supported"), t);
        if (t.kind == Tok::Arithmetic || t.kind == Tok::Minus)
            fail(QStringLiteral("arithmetic is not supported"), t);
        if (t.kind == Tok::Dot)
            fail(QStringLiteral("only keys have sub-keys"), t);
        return e;
    }

    PredicateExpression parseOperand()
    {
        const Token &t = peek();
        PredicateExpression e;
        switch (t.kind) {
        case Tok::String:
            e.literal.kind = PredicateValue::Kind::Text;
            e.literal.text = t.text;
            e.foldedText = t.text;
            advance();
            return e;
        case Tok::Number:
            e.literal = t.number;
            advance();
            return e;
        case Tok::Minus: {
            const Token &number = peek(1);
            if (number.kind != Tok::Number || number.pos != t.pos + 1)
                fail(QStringLiteral("arithmetic is not supported"), t);
            advance();
            advance();
            e.literal = negated(number.number, t);
            return e;
        }
        case Tok::Variable:
            e.expressionKind = PredicateExpression::Kind::Variable;
            e.name = t.text;
            advance();
            return e;
        case Tok::LBrace:
            return parseAggregate();
        case Tok::HashWord: {
            advance();
            bindKeyPath(e, keyPathRest({t.text}));
            return e;
        }
        case Tok::Format:
            fail(QStringLiteral(
                     "format specifiers such as %@ are not supported: write the value itself"),
                t);
        case Tok::At:
            fail(QStringLiteral("collection operators such as @count are not supported"), t);
        case Tok::Word:
            break;
        case Tok::End:
            fail(QStringLiteral("expected a value but found the end of the text"), t);
        default:
            fail(QStringLiteral("expected a value but found %1").arg(describe(t)), t);
        }

        if (isKeyword(t, QLatin1StringView("TRUE")) || isKeyword(t, QLatin1StringView("YES"))
            || isKeyword(t, QLatin1StringView("FALSE")) || isKeyword(t, QLatin1StringView("NO"))) {
            e.literal.kind = PredicateValue::Kind::Bool;
            e.literal.boolean
                = isKeyword(t, QLatin1StringView("TRUE")) || isKeyword(t, QLatin1StringView("YES"));
            advance();
            return e;
        }
        if (isKeyword(t, QLatin1StringView("NULL")) || isKeyword(t, QLatin1StringView("NIL"))) {
            e.literal.kind = PredicateValue::Kind::Null;
            advance();
            return e;
        }
        if (isKeyword(t, QLatin1StringView("SUBQUERY")))
            return parseSubquery();
        if (isKeyword(t, QLatin1StringView("SELF"))) {
            advance();
            if (peek().kind != Tok::Dot) {
                e.expressionKind = PredicateExpression::Kind::EvaluatedObject;
                return e;
            }
            advance();
            const Token &key = peek();
            if (key.kind != Tok::Word && key.kind != Tok::HashWord)
                fail(QStringLiteral("expected a key name after \"SELF.\""), key);
            advance();
            bindKeyPath(e, keyPathRest({key.text}));
            return e;
        }
        if (isKeyword(t, QLatin1StringView("FUNCTION")) || isKeyword(t, QLatin1StringView("CAST"))
            || isKeyword(t, QLatin1StringView("TERNARY"))
            || isKeyword(t, QLatin1StringView("FETCH")))
            fail(QStringLiteral("functions are not supported"), t);
        if (isKeyword(t, QLatin1StringView("ANYKEY")))
            fail(QStringLiteral("ANYKEY is not supported"), t);
        if (isReservedWord(t))
            fail(QStringLiteral(
                     "expected a value but found the keyword %1 (write #%2 for a key of that name)")
                     .arg(describe(t), t.text),
                t);
        advance();
        if (peek().kind == Tok::LParen)
            fail(QStringLiteral("functions such as %1() are not supported").arg(t.text), t);
        bindKeyPath(e, keyPathRest({t.text}));
        return e;
    }

    static PredicateConstant negated(const PredicateConstant &c, const Token &at)
    {
        PredicateConstant r;
        switch (c.kind) {
        case PredicateValue::Kind::Int:
            r.kind = PredicateValue::Kind::Int;
            r.int64 = -c.int64;
            return r;
        case PredicateValue::Kind::UInt:
            if (c.uint64 == std::uint64_t(1) << 63) {
                r.kind = PredicateValue::Kind::Int;
                r.int64 = std::numeric_limits<std::int64_t>::min();
                return r;
            }
            r.kind = PredicateValue::Kind::Double;
            r.real = -double(c.uint64);
            return r;
        case PredicateValue::Kind::Double:
            r.kind = PredicateValue::Kind::Double;
            r.real = -c.real;
            return r;
        default:
            fail(QStringLiteral("expected a number after \"-\""), at);
        }
    }

    PredicateExpression parseAggregate()
    {
        const Token &open = advance();
        enter(open);
        PredicateExpression e;
        e.expressionKind = PredicateExpression::Kind::Aggregate;
        if (peek().kind != Tok::RBrace) {
            for (;;) {
                e.elements.push_back(parseExpression());
                if (peek().kind == Tok::Comma) {
                    advance();
                    continue;
                }
                if (peek().kind == Tok::RBrace)
                    break;
                fail(QStringLiteral("expected \",\" or \"}\" but found %1").arg(describe(peek())),
                    peek());
            }
        }
        advance();
        --depth;
        return e;
    }

    PredicateExpression parseSubquery()
    {
        const Token &keyword = advance();
        if (peek().kind != Tok::LParen)
            fail(QStringLiteral("expected \"(\" after SUBQUERY"), peek());
        const Token &open = advance();
        int open_count = 1;
        while (open_count > 0) {
            const Token &t = peek();
            if (t.kind == Tok::End)
                fail(QStringLiteral("SUBQUERY( is not closed"), keyword);
            if (t.kind == Tok::LParen)
                ++open_count;
            else if (t.kind == Tok::RParen)
                --open_count;
            advance();
        }
        const Token &close = tokens[index - 1];
        PredicateExpression e;
        e.expressionKind = PredicateExpression::Kind::Subquery;
        const qsizetype from = open.pos + 1;
        e.name = source.sliced(from, close.pos - from).toString();
        return e;
    }
};

std::expected<Predicate, QString> Predicate::parse(
    QStringView text, const PredicateKeyResolver *resolver)
{
    try {
        Lexer lexer(text);
        PredicateParser parser(text, lexer.run(), resolver);
        return Predicate(std::make_shared<const PredicateNode>(parser.parseAll()));
    } catch (const ParseFailure &failure) {
        QString shown = text.toString();
        if (shown.size() > 80)
            shown = shown.first(80) + QStringLiteral("…");
        return std::unexpected(
            QStringLiteral("Unable to parse the format string \"%1\": %2 (at character %3)")
                .arg(shown, failure.reason)
                .arg(failure.pos + 1));
    }
}
