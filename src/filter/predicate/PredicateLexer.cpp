/*
 * Splits predicate text into a list of tokens in one pass from left to right. A single position
 * moves through the text: the main loop skips white space, notes where a token starts, lets one
 * function read it, and takes the length from how far the position moved. Words, quoted text and
 * numbers have their own readers, which decode the content into the token. Text that cannot form a
 * token throws a ParseFailure with a message and a position. Reserved words come out as ordinary
 * words and are recognised by a separate test.
 */
#include "filter/predicate/PredicateLexer.h"

#include "base/HexDigit.h"

#include <QLocale>
#include <limits>

namespace PredicateSyntax {

namespace {

bool isWordStart(QChar c)
{
    return c == u'_' || c.isLetter();
}

// Combining marks are allowed after the start, so a letter written as a base and a separate accent
// stays within one word.
bool isWordChar(QChar c)
{
    return c == u'_' || c.isLetterOrNumber() || c.category() == QChar::Mark_NonSpacing
        || c.category() == QChar::Mark_SpacingCombining;
}

// Holds a view of the text and not a copy, so the text must outlive the run. The position starts
// at zero and is not reset, so one object reads one text.
class Lexer {
public:
    explicit Lexer(QStringView text)
        : src(text)
    {
    }

    // The list always ends with an End token, even for empty text. Its position is the text's
    // length, which gives an error about a missing operand a place to point to.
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
            // Must consume at least one character or throw; otherwise this loop would not end.
            lexOne(t);
            t.length = i - t.pos;
            tokens.push_back(std::move(t));
        }
    }

private:
    QStringView src;
    qsizetype i = 0;

    // Gives a null character past the end, which is neither digit, letter nor operator, so callers
    // can look ahead without checking bounds.
    QChar at(qsizetype k) const { return k < src.size() ? src[k] : QChar(); }

    // Picks the token from its first character and at most one more. Two-character operators are
    // tried first, so "<=" does not become "<" and "=".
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
        // Both "=" and "==" stay Eq; "=<" and "=>" are other spellings of "<=" and ">=".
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
        // The sign is not part of a number: "-5" becomes Minus followed by the number 5.
        case '-':
            ++i, t.kind = Tok::Minus;
            return;
        // Arithmetic, "%" and "@" get tokens of their own instead of the unexpected character
        // error below, so they can be told apart after lexing.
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
            // The name must follow the "$" directly. The error uses the token's start, since the
            // position has already moved past the sign.
            if (!isWordStart(at(i)))
                throw ParseFailure{QStringLiteral("expected a variable name after \"$\""), t.pos};
            t.kind = Tok::Variable;
            t.text = lexWord();
            return;
        case '#':
            ++i;
            if (!isWordStart(at(i)))
                throw ParseFailure{QStringLiteral("expected a key name after \"#\""), t.pos};
            // The text excludes the "#", and the separate kind keeps isReservedWord from matching
            // it, so #size can name a key.
            t.kind = Tok::HashWord;
            t.text = lexWord();
            return;
        case '.':
            // ".5" is a number, while the dot in "a.b" separates path parts.
            if (next.isDigit()) {
                lexNumber(t);
                return;
            }
            ++i, t.kind = Tok::Dot;
            return;
        default:
            break;
        }
        // isDigit also accepts digits of other scripts; the limit keeps numbers to ASCII.
        if (c.isDigit() && c.unicode() < 0x80) {
            lexNumber(t);
            return;
        }
        if (isWordStart(c)) {
            t.kind = Tok::Word;
            t.text = lexWord();
            return;
        }
        // Takes both halves of a surrogate pair, so that the message shows the whole character.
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

    // Decodes up to the matching quote; the other kind of quote is ordinary text inside. An
    // unclosed text is reported at its opening quote.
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
            // A backslash at the very end gives a null character here, takes the default branch,
            // and the next round reports the unclosed text.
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
                // Only the backslash is consumed; the next round appends the character after it as
                // ordinary text.
                ++i;
                break;
            }
        }
        t.text = std::move(out);
    }

    // Reads an unsigned number: hex, integer or decimal. Integers stay exact as far as uint64
    // reaches, and the rest becomes a double.
    void lexNumber(Token &t)
    {
        t.kind = Tok::Number;
        const qsizetype start = i;
        if (src[i] == u'0' && (at(i + 1) == u'x' || at(i + 1) == u'X')) {
            i += 2;
            std::uint64_t value = 0;
            const qsizetype digitsStart = i;
            while (hexDigitValue(at(i)) >= 0) {
                // Another digit shifts the value by four bits, so the top four must still be free.
                // Sixteen F digits pass and a seventeenth throws; hex has no fallback to double.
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
        // The dot belongs to the number only when a digit follows, so in "1." it is left for the
        // next token.
        if (at(i) == u'.' && at(i + 1).isDigit()) {
            isDecimal = true;
            ++i;
            while (at(i).isDigit() && at(i).unicode() < 0x80)
                ++i;
        }
        if (at(i) == u'e' || at(i) == u'E') {
            // Looks ahead without moving, so that an "e" without digits is not taken as an
            // exponent. "1e3" is a decimal, while "1e" stops at the "e" and is rejected as
            // malformed below.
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
        // Rejects "5abc" as a whole instead of splitting it into a number and a word.
        if (isWordChar(at(i)))
            throw ParseFailure{QStringLiteral("malformed number"), start};
        const QStringView lexeme = src.sliced(start, i - start);
        if (!isDecimal) {
            std::uint64_t value = 0;
            bool overflow = false;
            for (QChar d : lexeme) {
                const std::uint64_t digit = std::uint64_t(d.unicode() - '0');
                // Tests before multiplying, because unsigned arithmetic would wrap silently.
                // 18446744073709551615 just passes; with a final 6 the limit drops by one and the
                // loop stops.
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
        // Decimals come here, and so do integers too large for uint64, which become the nearest
        // double. The C locale fixes "." as the decimal point whatever the user's settings, and
        // "1e999" is refused.
        bool ok = false;
        const double d = QLocale::c().toDouble(lexeme, &ok);
        if (!ok || !std::isfinite(d))
            throw ParseFailure{QStringLiteral("the number is out of range"), start};
        t.number.kind = PredicateValue::Kind::Double;
        t.number.real = d;
    }

    // UInt is used only above the int64 range, so 9223372036854775807 is Int and the next integer
    // is UInt. compareNumbers relies on this when it puts every Int below every UInt.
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

} // namespace

// Does not catch the ParseFailure, so callers must handle it.
std::vector<Token> lexPredicate(QStringView text)
{
    return Lexer(text).run();
}

bool isReservedWord(const Token &t)
{
    static const char *const words[]
        = {"AND", "OR", "NOT", "IN", "LIKE", "MATCHES", "CONTAINS", "BEGINSWITH", "ENDSWITH",
            "BETWEEN", "TRUEPREDICATE", "FALSEPREDICATE", "TRUE", "FALSE", "YES", "NO", "NULL",
            "NIL", "SELF", "ANY", "SOME", "ALL", "NONE", "SUBQUERY", "FUNCTION", "CAST", "TERNARY",
            "FETCH", "ANYKEY", "FIRST", "LAST", "SIZE", "UNION", "INTERSECT", "MINUS", "DISTINCT"};
    // Quoted text and #words have other kinds, so "and" in quotes is not taken for a keyword.
    if (t.kind != Tok::Word)
        return false;
    for (const char *w : words) {
        if (isKeyword(t, QLatin1StringView(w)))
            return true;
    }
    return false;
}

} // namespace PredicateSyntax
