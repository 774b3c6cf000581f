// The tokens of the metadata query language: parentheses, commas, &&, ||, !, the
// comparison operators, attribute names and bare words, "*", quoted strings with their
// modifiers, numbers and $time values. Modifiers may also follow an operator or an
// attribute name in brackets: ==[cd], kMDItemAuthors[c].
#pragma once

#include "platform/metadata/query/TextPattern.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace mdq {

enum class CompareOp
{
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    // InRange(attribute, low, high): low to high, both included.
    InRange
};

struct Token
{
    enum class Kind
    {
        LeftParen,
        RightParen,
        Comma,
        And,
        Or,
        Not,
        Compare,
        Identifier,
        Star,
        String,
        Number,
        TimeValue,
        End,
    };

    Kind kind = Kind::End;
    CompareOp op = CompareOp::Equal;
    // Identifier: the word. TimeValue: the name after "$" (time.today).
    QString text;
    // String: the literal pieces between unescaped "*" and "?" wildcards, and the
    // wildcards between them.
    QStringList pieces;
    QString wildcards;
    // String: the modifiers after the closing quote. Compare, Identifier, Star: those in
    // brackets after it.
    PatternModifiers modifiers;
    // TimeValue: the text inside the parentheses after the name, when there are any.
    std::optional<QString> argument;
    double number = 0;
};

// The tokens of the query, ending with an End token, or none when the text holds something
// that is no token (a lone "&", an unterminated string, an unknown modifier, ...).
std::optional<std::vector<Token>> tokenize(QStringView query);

} // namespace mdq
