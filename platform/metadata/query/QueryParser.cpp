#include "platform/metadata/query/QueryParser.h"

#include "platform/metadata/query/TimeValues.h"

namespace mdq {

namespace {

// Deeper nesting than this is refused rather than risking the stack.
constexpr int kMaximumDepth = 200;

class Parser
{
public:
    explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    std::optional<QueryNode> run()
    {
        std::optional<QueryNode> root = expression(0);
        if (!root || current().kind != Token::Kind::End)
            return std::nullopt;
        return root;
    }

private:
    const Token& current() const { return m_tokens[m_position]; }
    void advance()
    {
        if (current().kind != Token::Kind::End)
            ++m_position;
    }

    // Joins operands under one And or Or node, lifting children of the same kind into it.
    static QueryNode join(QueryNode::Kind kind, std::vector<QueryNode> operands)
    {
        if (operands.size() == 1)
            return std::move(operands.front());
        QueryNode node;
        node.kind = kind;
        for (QueryNode& operand : operands) {
            if (operand.kind == kind) {
                for (QueryNode& child : operand.children)
                    node.children.push_back(std::move(child));
            } else {
                node.children.push_back(std::move(operand));
            }
        }
        return node;
    }

    std::optional<QueryNode> expression(int depth)
    {
        return sequence(depth, Token::Kind::Or, QueryNode::Kind::Or, &Parser::term);
    }

    std::optional<QueryNode> term(int depth)
    {
        return sequence(depth, Token::Kind::And, QueryNode::Kind::And, &Parser::factor);
    }

    std::optional<QueryNode> sequence(int depth, Token::Kind separator, QueryNode::Kind kind,
                                      std::optional<QueryNode> (Parser::*operand)(int))
    {
        std::vector<QueryNode> operands;
        while (true) {
            std::optional<QueryNode> node = (this->*operand)(depth);
            if (!node)
                return std::nullopt;
            operands.push_back(std::move(*node));
            if (current().kind != separator)
                return join(kind, std::move(operands));
            advance();
        }
    }

    std::optional<QueryNode> factor(int depth)
    {
        if (depth > kMaximumDepth)
            return std::nullopt;
        if (current().kind == Token::Kind::Not) {
            advance();
            std::optional<QueryNode> operand = factor(depth + 1);
            if (!operand)
                return std::nullopt;
            QueryNode node;
            node.kind = QueryNode::Kind::Not;
            node.children.push_back(std::move(*operand));
            return node;
        }
        if (current().kind == Token::Kind::LeftParen) {
            advance();
            std::optional<QueryNode> inner = expression(depth + 1);
            if (!inner || current().kind != Token::Kind::RightParen)
                return std::nullopt;
            advance();
            return inner;
        }
        return comparison();
    }

    // The attribute a comparison tests ("*" for any text attribute), with the modifiers in
    // brackets after its name; false when the current token names none.
    bool target(Comparison& comparison, PatternModifiers& modifiers)
    {
        if (current().kind == Token::Kind::Star) {
            comparison.target = Comparison::Target::AnyText;
        } else if (current().kind == Token::Kind::Identifier) {
            if (const std::optional<Attribute> attribute = attributeNamed(current().text)) {
                comparison.target = Comparison::Target::Attribute;
                comparison.attribute = *attribute;
            } else {
                comparison.target = Comparison::Target::UnknownAttribute;
            }
        } else {
            return false;
        }
        modifiers = current().modifiers;
        advance();
        return true;
    }

    bool at(Token::Kind kind) const { return current().kind == kind; }

    // Consumes the current token when it is of the kind.
    bool take(Token::Kind kind)
    {
        if (!at(kind))
            return false;
        advance();
        return true;
    }

    std::optional<QueryNode> comparison()
    {
        if (++m_comparisons > kMaximumComparisons)
            return std::nullopt;
        QueryNode node;
        Comparison& comparison = node.comparison;
        PatternModifiers modifiers;
        if (at(Token::Kind::Identifier) && current().text == QLatin1String("InRange") &&
            !current().modifiers.any() && m_tokens[m_position + 1].kind == Token::Kind::LeftParen) {
            // InRange(attribute, low, high)
            advance();
            advance();
            comparison.op = CompareOp::InRange;
            if (!target(comparison, modifiers) || !take(Token::Kind::Comma) ||
                !value(comparison.value, modifiers) || !take(Token::Kind::Comma) ||
                !value(comparison.upper, modifiers) || !take(Token::Kind::RightParen))
                return std::nullopt;
            return node;
        }
        if (!target(comparison, modifiers) || !at(Token::Kind::Compare))
            return std::nullopt;
        comparison.op = current().op;
        modifiers = modifiers.joined(current().modifiers);
        advance();
        if (!value(comparison.value, modifiers))
            return std::nullopt;
        return node;
    }

    // Reads the value at the current token, with the modifiers given before it; modifiers
    // apply to texts only.
    bool value(QueryValue& value, const PatternModifiers& modifiers)
    {
        const Token& token = current();
        const bool modified = modifiers.any();
        switch (token.kind) {
        case Token::Kind::String:
            value.kind = QueryValue::Kind::Text;
            value.pattern =
                TextPattern(token.pieces, token.wildcards, token.modifiers.joined(modifiers));
            break;
        case Token::Kind::Identifier:
            value.kind = QueryValue::Kind::Text;
            value.pattern = TextPattern({token.text}, QString(), token.modifiers.joined(modifiers));
            break;
        case Token::Kind::Number:
            if (modified)
                return false;
            value.kind = QueryValue::Kind::Number;
            value.number = token.number;
            break;
        case Token::Kind::TimeValue: {
            const std::optional<QDateTime> moment = timeValue(token.text, token.argument);
            if (modified || !moment)
                return false;
            value.kind = QueryValue::Kind::Date;
            value.date = *moment;
            break;
        }
        default:
            return false;
        }
        advance();
        return true;
    }

    std::vector<Token> m_tokens;
    size_t m_position = 0;
    int m_comparisons = 0;
};

} // namespace

std::optional<QueryNode> parseQuery(QStringView text)
{
    if (text.size() > kMaximumQueryLength)
        return std::nullopt;
    std::optional<std::vector<Token>> tokens = tokenize(text);
    if (!tokens)
        return std::nullopt;
    return Parser(std::move(*tokens)).run();
}

} // namespace mdq
