#include "platform/metadata/query/QueryTokenizer.h"

namespace mdq {

namespace {

bool isIdentifierStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentifierPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

class Tokenizer
{
public:
    explicit Tokenizer(QStringView query) : m_query(query) {}

    std::optional<std::vector<Token>> run()
    {
        std::vector<Token> tokens;
        while (true) {
            skipSpace();
            if (atEnd()) {
                tokens.push_back(Token{});
                return tokens;
            }
            std::optional<Token> token = next();
            if (!token)
                return std::nullopt;
            tokens.push_back(std::move(*token));
        }
    }

private:
    bool atEnd() const { return m_position >= m_query.size(); }
    QChar peek(qsizetype ahead = 0) const
    {
        return m_position + ahead < m_query.size() ? m_query[m_position + ahead] : QChar();
    }

    void skipSpace()
    {
        while (!atEnd() && peek().isSpace())
            ++m_position;
    }

    static Token simple(Token::Kind kind)
    {
        Token token;
        token.kind = kind;
        return token;
    }

    static Token comparison(CompareOp op)
    {
        Token token;
        token.kind = Token::Kind::Compare;
        token.op = op;
        return token;
    }

    // Reads one modifier letter into the modifiers; false for any other character.
    static bool addModifier(QChar letter, PatternModifiers& modifiers)
    {
        switch (letter.unicode()) {
        case 'c':
            modifiers.fold.caseInsensitive = true;
            return true;
        case 'd':
            modifiers.fold.diacriticInsensitive = true;
            return true;
        case 'w':
            modifiers.wordBased = true;
            return true;
        default:
            return false;
        }
    }

    // The token, with the bracketed modifiers that directly follow it ("[cd]"), if any;
    // none when the brackets hold nothing, another letter, or do not close.
    std::optional<Token> withBracketModifiers(std::optional<Token> token)
    {
        if (!token || peek() != QLatin1Char('['))
            return token;
        ++m_position;
        bool any = false;
        while (!atEnd() && peek() != QLatin1Char(']')) {
            if (!addModifier(peek(), token->modifiers))
                return std::nullopt;
            any = true;
            ++m_position;
        }
        if (atEnd() || !any)
            return std::nullopt;
        ++m_position;
        return token;
    }

    // Consumes two characters when the second is the expected one.
    bool pair(QChar second)
    {
        if (peek(1) != second)
            return false;
        m_position += 2;
        return true;
    }

    std::optional<Token> next()
    {
        std::optional<Token> token = bareToken();
        if (token && (token->kind == Token::Kind::Compare ||
                      token->kind == Token::Kind::Identifier || token->kind == Token::Kind::Star))
            return withBracketModifiers(std::move(token));
        return token;
    }

    std::optional<Token> bareToken()
    {
        const QChar c = peek();
        switch (c.unicode()) {
        case '(':
            ++m_position;
            return simple(Token::Kind::LeftParen);
        case ')':
            ++m_position;
            return simple(Token::Kind::RightParen);
        case ',':
            ++m_position;
            return simple(Token::Kind::Comma);
        case '*':
            ++m_position;
            return simple(Token::Kind::Star);
        case '&':
            return pair(QLatin1Char('&')) ? std::optional(simple(Token::Kind::And)) : std::nullopt;
        case '|':
            return pair(QLatin1Char('|')) ? std::optional(simple(Token::Kind::Or)) : std::nullopt;
        case '=':
            return pair(QLatin1Char('=')) ? std::optional(comparison(CompareOp::Equal))
                                          : std::nullopt;
        case '!':
            if (pair(QLatin1Char('=')))
                return comparison(CompareOp::NotEqual);
            ++m_position;
            return simple(Token::Kind::Not);
        case '<':
            if (pair(QLatin1Char('=')))
                return comparison(CompareOp::LessEqual);
            ++m_position;
            return comparison(CompareOp::Less);
        case '>':
            if (pair(QLatin1Char('=')))
                return comparison(CompareOp::GreaterEqual);
            ++m_position;
            return comparison(CompareOp::Greater);
        case '"':
            return quotedString();
        case '$':
            return timeValue();
        default:
            break;
        }
        if (isDigit(c) ||
            ((c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.')) &&
             (isDigit(peek(1)) || (peek(1) == QLatin1Char('.') && isDigit(peek(2))))))
            return number();
        if (isIdentifierStart(c))
            return identifier();
        return std::nullopt;
    }

    std::optional<Token> quotedString()
    {
        Token token;
        token.kind = Token::Kind::String;
        QString piece;
        ++m_position;
        while (true) {
            if (atEnd())
                return std::nullopt;
            const QChar c = peek();
            ++m_position;
            if (c == QLatin1Char('"'))
                break;
            if (c == QLatin1Char('\\')) {
                if (atEnd())
                    return std::nullopt;
                piece.append(peek());
                ++m_position;
            } else if (c == QLatin1Char('*') || c == QLatin1Char('?')) {
                token.pieces.append(piece);
                token.wildcards.append(c);
                piece.clear();
            } else {
                piece.append(c);
            }
        }
        token.pieces.append(piece);
        while (!atEnd() && peek().isLetter()) {
            if (!addModifier(peek(), token.modifiers))
                return std::nullopt;
            ++m_position;
        }
        return token;
    }

    std::optional<Token> number()
    {
        const qsizetype start = m_position;
        if (peek() == QLatin1Char('-') || peek() == QLatin1Char('+'))
            ++m_position;
        while (isDigit(peek()))
            ++m_position;
        if (peek() == QLatin1Char('.')) {
            ++m_position;
            while (isDigit(peek()))
                ++m_position;
        }
        if ((peek() == QLatin1Char('e') || peek() == QLatin1Char('E')) &&
            (isDigit(peek(1)) ||
             ((peek(1) == QLatin1Char('-') || peek(1) == QLatin1Char('+')) && isDigit(peek(2))))) {
            m_position += 2;
            while (isDigit(peek()))
                ++m_position;
        }
        // A number runs into no word: 12abc is malformed.
        if (isIdentifierPart(peek()))
            return std::nullopt;
        bool ok = false;
        Token token;
        token.kind = Token::Kind::Number;
        token.number = m_query.mid(start, m_position - start).toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return token;
    }

    std::optional<Token> identifier()
    {
        const qsizetype start = m_position;
        while (!atEnd() && isIdentifierPart(peek()))
            ++m_position;
        Token token;
        token.kind = Token::Kind::Identifier;
        token.text = m_query.mid(start, m_position - start).toString();
        return token;
    }

    // $name or $name(argument), the argument running to the next ")".
    std::optional<Token> timeValue()
    {
        ++m_position;
        const qsizetype start = m_position;
        while (!atEnd() && isIdentifierPart(peek()))
            ++m_position;
        Token token;
        token.kind = Token::Kind::TimeValue;
        token.text = m_query.mid(start, m_position - start).toString();
        if (token.text.isEmpty())
            return std::nullopt;
        if (peek() == QLatin1Char('(')) {
            const qsizetype close = m_query.indexOf(QLatin1Char(')'), m_position);
            if (close < 0)
                return std::nullopt;
            token.argument =
                m_query.mid(m_position + 1, close - m_position - 1).trimmed().toString();
            m_position = close + 1;
        }
        return token;
    }

    QStringView m_query;
    qsizetype m_position = 0;
};

} // namespace

std::optional<std::vector<Token>> tokenize(QStringView query)
{
    return Tokenizer(query).run();
}

} // namespace mdq
