#pragma once

// The predicate engine's tokens, shared by its lexer and parser only.

#include "filter/predicate/Predicate.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace PredicateSyntax {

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

// The tokens of `text`, ending with one of kind End. Throws ParseFailure on text that is no
// token.
std::vector<Token> lexPredicate(QStringView text);

// Whether the token is the word `word`, letter case ignored.
inline bool isKeyword(const Token &t, QLatin1StringView word)
{
    return t.kind == Tok::Word && t.text.compare(word, Qt::CaseInsensitive) == 0;
}

// Words that end an expression or start another part of the grammar; a key spelled like one of
// them must be written with "#".
bool isReservedWord(const Token &t);

} // namespace PredicateSyntax
