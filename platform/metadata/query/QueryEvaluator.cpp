#include "platform/metadata/query/QueryEvaluator.h"

#include <QDateTime>
#include <QStringList>

namespace mdq {

namespace {

// Plain numbers compared with dates count seconds from the platform's reference date.
const QDateTime& referenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}

double secondsSinceReference(const QDateTime& moment)
{
    return double(referenceDate().msecsTo(moment)) / 1000.0;
}

template <typename T> bool ordered(CompareOp op, const T& a, const T& b)
{
    switch (op) {
    case CompareOp::Equal:
    case CompareOp::NotEqual:
        return a == b;
    case CompareOp::Less:
        return a < b;
    case CompareOp::Greater:
        return a > b;
    case CompareOp::LessEqual:
        return a <= b;
    case CompareOp::GreaterEqual:
        return a >= b;
    case CompareOp::InRange:
        break;
    }
    return false;
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

std::string_view viewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace

bool QueryEvaluator::matches(const QueryNode& query, AttributeSource& item)
{
    m_content.valid = false;
    const bool result = evaluate(query, item);
    m_content.valid = false;
    return result;
}

bool QueryEvaluator::evaluate(const QueryNode& node, AttributeSource& item)
{
    switch (node.kind) {
    case QueryNode::Kind::And:
        for (const QueryNode& child : node.children) {
            if (!evaluate(child, item))
                return false;
        }
        return true;
    case QueryNode::Kind::Or:
        for (const QueryNode& child : node.children) {
            if (evaluate(child, item))
                return true;
        }
        return false;
    case QueryNode::Kind::Not:
        return !evaluate(node.children.front(), item);
    case QueryNode::Kind::Compare:
        return compare(node.comparison, item);
    }
    return false;
}

bool QueryEvaluator::compare(const Comparison& comparison, AttributeSource& item)
{
    const bool negated = comparison.op == CompareOp::NotEqual;
    bool result = false;
    switch (comparison.target) {
    case Comparison::Target::Attribute:
        result = holds(comparison.attribute, comparison, item);
        break;
    case Comparison::Target::AnyText:
        for (Attribute attribute : anyTextAttributes()) {
            if (holds(attribute, comparison, item)) {
                result = true;
                break;
            }
        }
        break;
    case Comparison::Target::UnknownAttribute:
        break;
    }
    return negated ? !result : result;
}

bool QueryEvaluator::holds(Attribute attribute, const Comparison& comparison, AttributeSource& item)
{
    const CompareOp op = comparison.op;
    const QueryValue& value = comparison.value;
    if (value.kind == QueryValue::Kind::Text && op != CompareOp::InRange) {
        std::string_view utf8;
        switch (item.utf8Text(attribute, utf8)) {
        case AttributeSource::TextLookup::Found:
            return textHolds(utf8, op, value.pattern, attribute == Attribute::TextContent);
        case AttributeSource::TextLookup::Missing:
            return false;
        case AttributeSource::TextLookup::NotHeldAsText:
            break;
        }
    }
    return holdsForVariant(item.value(attribute), op, value, &comparison.upper);
}

bool QueryEvaluator::holdsForVariant(const QVariant& attributeValue, CompareOp op,
                                     const QueryValue& value, const QueryValue* upper)
{
    if (!attributeValue.isValid())
        return false;
    if (attributeValue.typeId() == QMetaType::QStringList) {
        // One element must satisfy the whole comparison, both ends of a range included.
        const QStringList elements = attributeValue.toStringList();
        for (const QString& element : elements) {
            if (holdsForVariant(element, op, value, upper))
                return true;
        }
        return false;
    }
    if (op == CompareOp::InRange)
        return holdsForVariant(attributeValue, CompareOp::GreaterEqual, value, nullptr) &&
               holdsForVariant(attributeValue, CompareOp::LessEqual, *upper, nullptr);
    const bool isDate = attributeValue.typeId() == QMetaType::QDateTime;
    const bool isText = attributeValue.typeId() == QMetaType::QString;
    switch (value.kind) {
    case QueryValue::Kind::Text: {
        if (isText) {
            const std::optional<QString>& exact = value.pattern.exactText();
            if (exact && (op == CompareOp::Equal || op == CompareOp::NotEqual))
                return attributeValue.toString() == *exact;
            return textHolds(viewOf(attributeValue.toString().toUtf8()), op, value.pattern, false);
        }
        if (value.pattern.hasWildcard())
            return false;
        if (isDate) {
            const QDateTime moment = QDateTime::fromString(value.pattern.text(), Qt::ISODate);
            return moment.isValid() && ordered(op, attributeValue.toDateTime().toMSecsSinceEpoch(),
                                               moment.toMSecsSinceEpoch());
        }
        bool ok = false;
        const double number = value.pattern.text().toDouble(&ok);
        return ok && isNumber(attributeValue) && ordered(op, attributeValue.toDouble(), number);
    }
    case QueryValue::Kind::Number: {
        if (isDate)
            return ordered(op, secondsSinceReference(attributeValue.toDateTime()), value.number);
        bool ok = isNumber(attributeValue);
        double number = 0;
        if (ok)
            number = attributeValue.toDouble();
        else if (isText)
            number = attributeValue.toString().toDouble(&ok);
        return ok && ordered(op, number, value.number);
    }
    case QueryValue::Kind::Date:
        if (isDate)
            return ordered(op, attributeValue.toDateTime().toMSecsSinceEpoch(),
                           value.date.toMSecsSinceEpoch());
        if (isNumber(attributeValue))
            return ordered(op, attributeValue.toDouble(), secondsSinceReference(value.date));
        return false;
    }
    return false;
}

bool QueryEvaluator::textHolds(std::string_view utf8, CompareOp op, const TextPattern& pattern,
                               bool cacheable)
{
    const FoldOptions options = pattern.modifiers().fold;
    const bool withWords =
        pattern.modifiers().wordBased && (op == CompareOp::Equal || op == CompareOp::NotEqual);
    std::string_view folded;
    const std::vector<std::uint8_t>* flags = &m_flags;
    if (cacheable) {
        // The text content is the one large value: fold it once for all the comparisons of
        // the item that use the same modifiers.
        if (!m_content.valid || !(m_content.options == options) ||
            (withWords && !m_content.withWords)) {
            if (withWords)
                foldTextWithWords(utf8, options, m_content.text, m_content.flags);
            else
                foldText(utf8, options, m_content.text);
            m_content.valid = true;
            m_content.options = options;
            m_content.withWords = withWords;
        }
        folded = m_content.text;
        flags = &m_content.flags;
    } else {
        if (withWords)
            foldTextWithWords(utf8, options, m_folded, m_flags);
        else
            foldText(utf8, options, m_folded);
        folded = m_folded;
    }
    if (op == CompareOp::Equal || op == CompareOp::NotEqual)
        return pattern.matches(folded, *flags);
    const int order = folded.compare(pattern.foldedLiteral());
    return ordered(op, order, 0);
}

} // namespace mdq
