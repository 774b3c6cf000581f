#include "platform/metadata/index/QueryToSql.h"

#include "platform/metadata/index/IndexDatabase.h"
#include "platform/metadata/index/IndexText.h"

#include <QStringList>
#include <algorithm>

namespace mdindex {

namespace {

using mdq::Attribute;
using mdq::CompareOp;
using mdq::Comparison;
using mdq::QueryNode;
using mdq::QueryValue;

// The platform's reference date (2001-01-01 UTC) in milliseconds since 1970: plain numbers
// compared with dates count seconds from it.
constexpr std::int64_t kReferenceDateMilliseconds = 978307200000;

// Trigram lookups need three characters.
constexpr size_t kTrigramLength = 3;

std::string utf8Of(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string quotedPhrase(const std::string& text)
{
    std::string phrase = "\"";
    for (const char c : text) {
        if (c == '"')
            phrase.push_back('"');
        phrase.push_back(c);
    }
    phrase.push_back('"');
    return phrase;
}

// The literal texts between the wildcards of a pattern, folded as the index folds names.
std::vector<std::string> foldedPieces(const mdq::TextPattern& pattern)
{
    std::vector<std::string> pieces;
    for (const QString& piece : pattern.literals()) {
        std::string folded = foldedForIndex(utf8Of(piece));
        if (!folded.empty())
            pieces.push_back(std::move(folded));
    }
    return pieces;
}

// Trigrams that cover the text, every third one and the last: a name holding the text
// holds them all, and looking up a few single trigrams is much quicker than the whole text
// as a phrase, whose every trigram's positions would be compared.
std::vector<std::string> spanningTrigrams(std::string_view utf8)
{
    std::vector<size_t> starts;
    for (size_t offset = 0; offset < utf8.size(); ++offset) {
        if ((static_cast<unsigned char>(utf8[offset]) & 0xC0) != 0x80)
            starts.push_back(offset);
    }
    starts.push_back(utf8.size());
    const size_t characters = starts.size() - 1;
    std::vector<std::string> grams;
    auto gramAt = [&](size_t character) {
        std::string gram(
            utf8.substr(starts[character], starts[character + kTrigramLength] - starts[character]));
        if (std::find(grams.begin(), grams.end(), gram) == grams.end())
            grams.push_back(std::move(gram));
    };
    for (size_t character = 0; character + kTrigramLength <= characters;
         character += kTrigramLength)
        gramAt(character);
    gramAt(characters - kTrigramLength);
    return grams;
}

// Items whose folded names (or display names) hold every literal piece of the pattern.
std::optional<SqlCondition> namesHolding(const mdq::TextPattern& pattern)
{
    const std::vector<std::string> pieces = foldedPieces(pattern);
    if (pieces.empty())
        return std::nullopt;
    SqlCondition condition;
    std::string phrases;
    for (const std::string& piece : pieces) {
        if (characterCount(piece) >= kTrigramLength) {
            for (const std::string& gram : spanningTrigrams(piece))
                phrases += (phrases.empty() ? "" : " AND ") + quotedPhrase(gram);
            continue;
        }
        condition.sql += (condition.sql.empty() ? "" : " AND ") +
                         std::string("instr(coalesce(names, name), ?) > 0");
        condition.values.emplace_back(piece);
    }
    if (!phrases.empty()) {
        condition.sql +=
            (condition.sql.empty() ? "" : " AND ") +
            std::string("id IN (SELECT rowid FROM name_grams WHERE name_grams MATCH ?)");
        condition.values.emplace_back(std::move(phrases));
    }
    return condition;
}

// Items with a tag, keyword or text word that begins with the pattern's leading word: a
// text the pattern matches, whole or (with w) from a word start, begins with it there.
std::optional<SqlCondition> wordsBeginningLike(const mdq::TextPattern& pattern)
{
    const std::string token = leadingToken(utf8Of(pattern.literals().front()));
    if (token.empty())
        return std::nullopt;
    return SqlCondition{"id IN (SELECT rowid FROM words WHERE words MATCH ?)",
                        {quotedPhrase(token) + "*"}};
}

std::optional<SqlCondition> either(std::optional<SqlCondition> a, std::optional<SqlCondition> b)
{
    if (!a || !b)
        return std::nullopt;
    a->sql = "(" + a->sql + ") OR (" + b->sql + ")";
    for (auto& value : b->values)
        a->values.push_back(std::move(value));
    return a;
}

const char* sqlOperator(CompareOp op)
{
    switch (op) {
    case CompareOp::Equal:
        return "=";
    case CompareOp::Less:
        return "<";
    case CompareOp::Greater:
        return ">";
    case CompareOp::LessEqual:
        return "<=";
    case CompareOp::GreaterEqual:
        return ">=";
    case CompareOp::NotEqual:
    case CompareOp::InRange:
        break;
    }
    return nullptr;
}

std::optional<SqlCondition> textComparison(Attribute attribute, const mdq::TextPattern& pattern)
{
    switch (attribute) {
    case Attribute::FSName:
    case Attribute::DisplayName:
        return namesHolding(pattern);
    case Attribute::OMUserTags:
    case Attribute::Keywords:
    case Attribute::TextContent:
        return wordsBeginningLike(pattern);
    case Attribute::ContentType:
        if (const std::optional<QString>& exact = pattern.exactText())
            return SqlCondition{"type = (SELECT id FROM types WHERE type = ?)", {utf8Of(*exact)}};
        return std::nullopt;
    case Attribute::ContentTypeTree:
        if (const std::optional<QString>& exact = pattern.exactText()) {
            // Bounded by "|", as the tree stores each type.
            std::string bounded(1, '|');
            bounded += utf8Of(*exact);
            bounded.push_back('|');
            return SqlCondition{"type IN (SELECT id FROM types WHERE instr(tree, ?) > 0)",
                                {std::move(bounded)}};
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<SqlCondition> comparisonCondition(const Comparison& comparison);

// InRange: the conditions of its two ends, both to hold.
std::optional<SqlCondition> rangeCondition(const Comparison& comparison)
{
    Comparison low = comparison;
    low.op = CompareOp::GreaterEqual;
    Comparison high = comparison;
    high.op = CompareOp::LessEqual;
    high.value = comparison.upper;
    std::optional<SqlCondition> from = comparisonCondition(low);
    std::optional<SqlCondition> to = comparisonCondition(high);
    if (!from || !to)
        return from ? from : to;
    from->sql = "(" + from->sql + ") AND (" + to->sql + ")";
    for (auto& value : to->values)
        from->values.push_back(std::move(value));
    return from;
}

std::optional<SqlCondition> comparisonCondition(const Comparison& comparison)
{
    if (comparison.op == CompareOp::InRange)
        return rangeCondition(comparison);
    const QueryValue& value = comparison.value;
    const char* op = sqlOperator(comparison.op);
    if (!op)
        return std::nullopt;
    if (comparison.target == Comparison::Target::AnyText) {
        if (value.kind != QueryValue::Kind::Text || comparison.op != CompareOp::Equal)
            return std::nullopt;
        // Names and display names by their pieces; tags, keywords and text by their words.
        return either(namesHolding(value.pattern), wordsBeginningLike(value.pattern));
    }
    if (comparison.target != Comparison::Target::Attribute)
        return std::nullopt;
    const Attribute attribute = comparison.attribute;
    if (value.kind == QueryValue::Kind::Text) {
        if (comparison.op != CompareOp::Equal)
            return std::nullopt;
        return textComparison(attribute, value.pattern);
    }
    if (attribute == Attribute::FSSize && value.kind == QueryValue::Kind::Number)
        return SqlCondition{std::string("size ") + op + " ?", {value.number}};
    if (attribute == Attribute::ContentModificationDate) {
        if (value.kind == QueryValue::Kind::Date) {
            // Appended in place: GCC 12 warns wrongly on a chain of + from a temporary here.
            std::string sql(kMillisecondsSql);
            sql.append(" ").append(op).append(" ?");
            return SqlCondition{std::move(sql), {std::int64_t(value.date.toMSecsSinceEpoch())}};
        }
        // The same arithmetic as the evaluator's, on the same milliseconds.
        return SqlCondition{"(" + std::string(kMillisecondsSql) + " - " +
                                std::to_string(kReferenceDateMilliseconds) + ") / 1000.0 " + op +
                                " ?",
                            {value.number}};
    }
    return std::nullopt;
}

} // namespace

std::optional<SqlCondition> candidateCondition(const QueryNode& query)
{
    switch (query.kind) {
    case QueryNode::Kind::Compare:
        return comparisonCondition(query.comparison);
    case QueryNode::Kind::Not:
        // The complement of a wider set would be too narrow.
        return std::nullopt;
    case QueryNode::Kind::And: {
        std::optional<SqlCondition> all;
        for (const QueryNode& child : query.children) {
            std::optional<SqlCondition> condition = candidateCondition(child);
            if (!condition)
                continue;
            if (!all) {
                all = std::move(condition);
                all->sql = "(" + all->sql + ")";
                continue;
            }
            all->sql += " AND (" + condition->sql + ")";
            for (auto& value : condition->values)
                all->values.push_back(std::move(value));
        }
        return all;
    }
    case QueryNode::Kind::Or: {
        std::optional<SqlCondition> any;
        for (const QueryNode& child : query.children) {
            std::optional<SqlCondition> condition = candidateCondition(child);
            if (!condition)
                return std::nullopt;
            any = any ? either(std::move(any), std::move(condition)) : std::move(condition);
        }
        return any;
    }
    }
    return std::nullopt;
}

} // namespace mdindex
