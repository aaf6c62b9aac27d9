/*
 * Straightens typographic quotes in predicate text and tests whether the text says anything. The
 * straightening walks the text once and tracks which kind of literal it is in, because the same
 * character can be a delimiter in one place and content in another. The other functions build on
 * trimming and on the two constant predicates.
 */
#include "filter/PredicateText.h"

namespace {

constexpr char16_t leftDouble = u'\u201C';
constexpr char16_t rightDouble = u'\u201D';
constexpr char16_t leftSingle = u'\u2018';
constexpr char16_t rightSingle = u'\u2019';

bool isDoubleQuote(QChar c)
{
    // Straight and curly forms count alike, so a literal opened with a curly quote may be closed
    // with a straight one.
    return c == u'"' || c == leftDouble || c == rightDouble;
}

bool isSingleQuote(QChar c)
{
    return c == u'\'' || c == leftSingle || c == rightSingle;
}

QChar straightenDouble(QChar c)
{
    return (c == leftDouble || c == rightDouble) ? QChar(u'"') : c;
}

} // namespace

QString straightenPredicateQuotes(QStringView text)
{
    enum class Literal { None, Double, Single } literal = Literal::None;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (literal) {
        case Literal::None:
            if (isDoubleQuote(c)) {
                out.append(u'"');
                literal = Literal::Double;
            } else if (isSingleQuote(c)) {
                out.append(u'\'');
                literal = Literal::Single;
            } else {
                out.append(c);
            }
            break;
        case Literal::Double:
            // The character after a backslash is copied along with it and can't close the literal,
            // so "a\"b" stays one literal. A backslash at the very end has no partner and is
            // copied as an ordinary character.
            if (c == u'\\' && i + 1 < text.size()) {
                out.append(c);
                out.append(straightenDouble(text[++i]));
            } else if (isDoubleQuote(c)) {
                out.append(u'"');
                literal = Literal::None;
            } else {
                out.append(c); // curly single quotes stay as typed here
            }
            break;
        case Literal::Single:
            if (c == u'\\' && i + 1 < text.size()) {
                out.append(c);
                const QChar next = text[++i];
                // An escaped curly single quote becomes straight here, as it stands for the
                // delimiter of this literal.
                out.append(isSingleQuote(next) ? QChar(u'\'') : straightenDouble(next));
            } else if (isSingleQuote(c)) {
                out.append(u'\'');
                literal = Literal::None;
            } else {
                out.append(straightenDouble(c));
            }
            break;
        }
    }
    return out;
}

QString normalizedRawPredicate(QStringView text)
{
    const QString trimmed = straightenPredicateQuotes(text).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("FALSEPREDICATE") : trimmed;
}

bool isMeaningfulPredicate(QStringView text)
{
    // This test and isEmptyPredicateText are not opposites: "falsepredicate" in small letters
    // passes both, and "TRUEPREDICATE" passes neither.
    const QStringView trimmed = text.trimmed();
    return !trimmed.isEmpty() && trimmed != u"FALSEPREDICATE"
        && trimmed.toString().toUpper() != u"TRUEPREDICATE";
}

bool isEmptyPredicateText(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    return trimmed.isEmpty() || trimmed.toString().toUpper() == u"FALSEPREDICATE";
}
