/*
 * Turns predicate text into a tree of nodes by recursive descent. The tokens from lexPredicate are
 * read left to right through one shared index, and the call order sets precedence: OR calls AND,
 * AND calls NOT, and NOT calls the primary that holds parentheses or a comparison. A comparison
 * parses its two values, then binds them by folding literal text and compiling regular
 * expressions. Results that depend on constants alone are stored in the nodes on the way up. Every
 * syntax error is thrown as a ParseFailure, which Predicate::parse turns into an error string.
 */
#include "filter/predicate/Predicate.h"

#include "filter/predicate/PredicateEvaluator.h"
#include "filter/predicate/PredicateLexer.h"
#include "filter/predicate/TextFolding.h"

#include <limits>

using namespace PredicateSyntax;

// One instance parses one text once: nothing sets index and depth back. The token list does not
// change after construction, so references from peek() and advance() stay valid while parsing
// moves on, and many methods rely on that.
class PredicateParser {
public:
    PredicateParser(
        QStringView text, std::vector<Token> tokens, const PredicateKeyResolver *resolver)
        : source(text)
        , tokens(std::move(tokens))
        , resolver(resolver)
    {
    }

    // Tokens left over after a complete predicate are an error, so "a == 1 b" fails at b instead
    // of quietly dropping it.
    PredicateNode parseAll()
    {
        PredicateNode n = parseOr();
        if (peek().kind != Tok::End)
            fail(QStringLiteral("unexpected %1").arg(describe(peek())), peek());
        return n;
    }

private:
    // A view, so the caller's text must outlive the parser. Token positions index into it.
    QStringView source;
    std::vector<Token> tokens;
    // May be null, in which case every key gets slot -1.
    const PredicateKeyResolver *resolver;
    std::size_t index = 0;
    // Counts the parentheses, braces and NOTs open at this point. A method that raises it lowers
    // it again on success; a failure ends the whole parse, so nothing restores it then.
    int depth = 0;

    // Clamped to the last token, which is End, so looking ahead past the end yields End again.
    // This needs at least one token in the list.
    const Token &peek(std::size_t ahead = 0) const
    {
        return tokens[std::min(index + ahead, tokens.size() - 1)];
    }
    // Returns the token being consumed, not the next one. On the last token the index stays put,
    // so reading on at the end keeps giving End.
    const Token &advance()
    {
        const Token &t = tokens[index];
        if (index + 1 < tokens.size())
            ++index;
        return t;
    }

    // Marked noreturn so that callers can use it where a value would otherwise have to be
    // returned, as in the default branch of negated().
    [[noreturn]] static void fail(const QString &reason, const Token &at)
    {
        throw ParseFailure{reason, at.pos};
    }

    // Quotes the token as it was written in the source, not its unescaped text, and cuts it after
    // 40 characters to keep messages short.
    QString describe(const Token &t) const
    {
        if (t.kind == Tok::End)
            return QStringLiteral("end of text");
        QStringView lexeme = source.sliced(t.pos, t.length);
        if (lexeme.size() > 40)
            return QStringLiteral("\"%1…\"").arg(lexeme.first(40));
        return QStringLiteral("\"%1\"").arg(lexeme);
    }

    // Parentheses and braces are parsed by recursion, and NOTs build nested nodes, so without this
    // limit a long run of them could exhaust the stack. Call it before parsing the nested part,
    // and lower depth afterwards.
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

    // Stores a result just when all children have one. TRUEPREDICATE AND FALSEPREDICATE becomes
    // false, while FALSEPREDICATE AND a == 1 stays open, although its outcome is already settled.
    static void finishCompound(PredicateNode &n)
    {
        bool allConstant = true;
        for (const auto &c : n.children)
            allConstant = allConstant && c.constantResult.has_value();
        if (!allConstant)
            return;
        const bool isAnd = n.nodeKind == PredicateNode::Kind::And;
        // Starts from the neutral value, true for AND and false for OR, so that the first child
        // decides.
        bool result = isAnd;
        for (const auto &c : n.children)
            result = isAnd ? (result && *c.constantResult) : (result || *c.constantResult);
        n.constantResult = result;
    }

    // Parses operands joined by one kind of separator into a single flat node: a OR b OR c gives
    // one Or with three children. A lone operand is returned as it is, so an And or Or node has at
    // least two children.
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

    // AND binds tighter because each operand of OR is a whole AND chain: a OR b AND c is read as a
    // OR (b AND c).
    PredicateNode parseOr()
    {
        return parseChain(PredicateNode::Kind::Or, isOr, &PredicateParser::parseAnd);
    }
    PredicateNode parseAnd()
    {
        return parseChain(PredicateNode::Kind::And, isAnd, &PredicateParser::parseNot);
    }

    // Counts the NOTs first and wraps the operand afterwards, innermost first. The operand is one
    // primary, so NOT a == 1 AND b == 2 negates the first comparison alone.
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
            // A known result is flipped at each level: for NOT NOT TRUEPREDICATE the inner wrapper
            // holds false and the outer one true.
            if (n.constantResult)
                wrapper.constantResult = !*n.constantResult;
            wrapper.children.push_back(std::move(n));
            n = std::move(wrapper);
        }
        // Lowered after the operand is parsed, so the NOTs count towards the depth of whatever is
        // nested inside it.
        depth -= count;
        return n;
    }

    // An opening parenthesis here starts a predicate, not a value: (a) == 1 fails at the closing
    // parenthesis, where a comparison operator is expected.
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

    // Returns nullopt for a token that is no operator and leaves the error to parseComparison,
    // which knows what came before.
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

    // Reads the optional letters between operator and right value, and returns None without
    // consuming anything if there is no bracket. Letters combine as bits in any order, so [cd] and
    // [dc] both give 3, and a repeated letter changes nothing.
    PredicateFold parseModifiers()
    {
        if (peek().kind != Tok::LBracket)
            return PredicateFold::None;
        const Token &open = advance();
        const Token &letters = peek();
        // Empty brackets end up here too, since the token after "[" is then "]". The error points
        // at the opening bracket.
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
        // Checked before the left value is parsed, to give a specific message. A key with one of
        // these names can be written with "#", because that token is a HashWord and no keyword.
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
            // At the end of the text there is no token to quote, so the message names the last one
            // consumed instead.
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
        // Caught before parseExpression so that the message can name the operator: "a ==" reports
        // a missing value after "==".
        if (peek().kind == Tok::End)
            fail(QStringLiteral("expected a value after %1").arg(describe(opToken)), peek());
        // Kept so that errors found while binding point at the right value, which has been
        // consumed by then.
        const Token &rhsToken = peek();
        data->rhs = parseExpression();
        bindComparison(*data, rhsToken);

        PredicateNode n;
        n.nodeKind = PredicateNode::Kind::Comparison;
        n.comparison = std::move(data);
        // Must follow bindComparison, which prepares the folded texts and the regular expression,
        // and the move of data into the node, since the node is what gets evaluated.
        if (isConstant(n.comparison->lhs) && isConstant(n.comparison->rhs)) {
            // An undecided match stays to be reported when the predicate is evaluated.
            n.constantResult = constantComparisonResult(n);
        }
        return n;
    }

    // An aggregate is constant if all its elements are: {1, 2} is, {1, size} is not, and an empty
    // {} is. Keys, variables, SELF and subqueries never are.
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

    // Folds literal texts once at parse time, including those nested in aggregates. Numbers and
    // keys are left alone.
    static void foldConstants(PredicateExpression &e, PredicateFold fold)
    {
        if (e.expressionKind == PredicateExpression::Kind::Constant
            && e.literal.kind == PredicateValue::Kind::Text)
            e.foldedText = foldPredicateText(e.literal.text, fold);
        for (auto &element : e.elements)
            foldConstants(element, fold);
    }

    // Checks what the operator demands of its right side and prepares the constants for
    // evaluation. It needs op, fold and both sides to be set already.
    void bindComparison(PredicateNode::ComparisonData &c, const Token &rhsToken)
    {
        if (c.op == PredicateOperator::Matches) {
            // Only diacritics are folded for MATCHES; letter case is left to the regular
            // expression option below. Lower-casing the pattern itself would turn \D into \d and
            // reverse its meaning.
            foldConstants(c.lhs, c.fold & PredicateFold::Diacritics);
            if (c.rhs.expressionKind != PredicateExpression::Kind::Constant
                || c.rhs.literal.kind != PredicateValue::Kind::Text)
                fail(QStringLiteral("MATCHES needs a quoted regular expression on its right"),
                    rhsToken);
            QString pattern = c.rhs.literal.text;
            if ((c.fold & PredicateFold::Diacritics) != PredicateFold::None)
                pattern = foldPredicateText(pattern, PredicateFold::Diacritics);
            c.rhs.foldedText = pattern;
            // With this option classes such as \w and \d go by Unicode properties instead of
            // matching ASCII only.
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
            // The anchors make the pattern cover the whole text, and the group keeps them around
            // every alternative of a|b. The two-argument arg() fills both places in one pass, so a
            // "%1" inside the pattern is left as written.
            if (!c.regex.isValid())
                fail(QStringLiteral("invalid regular expression: %1").arg(c.regex.errorString()),
                    rhsToken);
            // Compiles now, at parse time, instead of during the first matches.
            c.regex.optimize();
            return;
        }
        // Exactly two elements are required, so {1} and {1, 2, 3} are rejected. The elements may
        // be keys, and their order is not checked here.
        if (c.op == PredicateOperator::Between
            && (c.rhs.expressionKind != PredicateExpression::Kind::Aggregate
                || c.rhs.elements.size() != 2))
            fail(QStringLiteral("BETWEEN needs two values in braces, as in BETWEEN {1, 5}"),
                rhsToken);
        foldConstants(c.lhs, c.fold);
        foldConstants(c.rhs, c.fold);
    }

    // The first component alone selects the slot; the list must not be empty. For
    // path.lastPathComponent the slot is that of path and lastComponents is 1, while any other
    // later component sets unknownSubKey and is no parse error.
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

    // Extends a key path by the ".name" parts that follow; the first name must already be
    // consumed. Reserved words are accepted after a dot without "#", since nothing else could
    // stand there.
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

    // Parses a value, then looks at the token behind it to give a specific error for unsupported
    // syntax. A bracket here is a subscript, because modifiers come after the operator.
    PredicateExpression parseExpression()
    {
        PredicateExpression e = parseOperand();
        const Token &t = peek();
        if (t.kind == Tok::LBracket)
            fail(QStringLiteral("subscripts such as [FIRST] are not supported"), t);
        if (t.kind == Tok::Arithmetic || t.kind == Tok::Minus)
            fail(QStringLiteral("arithmetic is not supported"), t);
        // Key paths have consumed their own dots by now, so this one follows something else, such
        // as a literal.
        if (t.kind == Tok::Dot)
            fail(QStringLiteral("only keys have sub-keys"), t);
        return e;
    }

    // Literals and marked tokens are settled by kind in the switch. Plain words go on below, where
    // words with a meaning of their own are tried before the word is taken as a key.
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
            // The digits must touch the sign: -5 is a number, while "- 5" is refused as
            // arithmetic.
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
        // Goes straight to a key without any keyword check, so #true is a key named true and not
        // the constant.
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
            // SELF alone means the record itself. SELF.name is bound just like name: the SELF part
            // does not enter the path.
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
        // The words that can be values were handled above, so a reserved word at this point has no
        // value to give.
        if (isReservedWord(t))
            fail(QStringLiteral(
                     "expected a value but found the keyword %1 (write #%2 for a key of that name)")
                     .arg(describe(t), t.text),
                t);
        advance();
        // Looks past the word for a parenthesis before binding it, so that name( is reported as a
        // function, not as a key followed by a stray token.
        if (peek().kind == Tok::LParen)
            fail(QStringLiteral("functions such as %1() are not supported").arg(t.text), t);
        bindKeyPath(e, keyPathRest({t.text}));
        return e;
    }

    // Negates while keeping whole numbers exact where int64 can hold them. 9223372036854775808 is
    // too big for a positive int64 and arrives as UInt, but its negative is exactly the int64
    // minimum. One more, 9223372036854775809, becomes a Double and loses its last digits.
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

    // Allows an empty {}. A trailing comma is an error, because after each comma another value is
    // parsed: {1,} fails at the closing brace.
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
        // Both ways out of the loop leave the closing brace as the current token, and it is
        // consumed here.
        advance();
        --depth;
        return e;
    }

    // Keeps the inside of the parentheses as raw text in name without parsing it. It works on
    // tokens, so a parenthesis within a quoted string does not count.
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
        // The loop has just moved past the closing parenthesis, so it is the token before index.
        // For SUBQUERY(a, (b)) the count runs 1, 2, 1, 0 and the name becomes "a, (b)".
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
    // Lexing happens inside the try as well, since lexPredicate throws the same ParseFailure as
    // the parser.
    try {
        PredicateParser parser(text, lexPredicate(text), resolver);
        return Predicate(std::make_shared<const PredicateNode>(parser.parseAll()));
    } catch (const ParseFailure &failure) {
        // Long input is cut to its first 80 characters in the message.
        QString shown = text.toString();
        if (shown.size() > 80)
            shown = shown.first(80) + QStringLiteral("…");
        return std::unexpected(
            QStringLiteral("Unable to parse the format string \"%1\": %2 (at character %3)")
                .arg(shown, failure.reason)
                .arg(failure.pos + 1));
    }
}
