#include "platform/metadata/scan/ResultCollector.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

namespace scan {

ResultCollector::ResultCollector(std::vector<SortKey> keys, int maxCount)
    : m_keys(std::move(keys)), m_maxCount(maxCount > 0 ? size_t(maxCount) : 0)
{}

void ResultCollector::add(ItemAttributes&& attributes)
{
    Hit hit;
    hit.values.reserve(m_keys.size());
    for (const SortKey& key : m_keys)
        hit.values.push_back(sortValue(attributes.value(key.attribute)));
    hit.item = std::make_shared<FileItem>(std::move(attributes));
    m_hits.push_back(std::move(hit));
    if (m_maxCount > 0 && m_hits.size() >= 2 * m_maxCount + 64)
        keepBest(m_maxCount);
}

ResultCollector::SortValue ResultCollector::sortValue(const QVariant& value)
{
    SortValue sortValue;
    sortValue.present = value.isValid();
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        sortValue.number = double(value.toDateTime().toMSecsSinceEpoch());
        break;
    case QMetaType::QStringList:
        sortValue.textual = true;
        sortValue.text = value.toStringList().value(0);
        break;
    case QMetaType::QString:
        sortValue.textual = true;
        sortValue.text = value.toString();
        break;
    default:
        sortValue.number = value.toDouble();
        break;
    }
    return sortValue;
}

bool ResultCollector::before(const Hit& a, const Hit& b) const
{
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const SortValue& x = a.values[i];
        const SortValue& y = b.values[i];
        if (x.present != y.present)
            return x.present;
        int order = 0;
        if (x.textual && y.textual)
            order = x.text.compare(y.text);
        else
            order = x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
        if (m_keys[i].reverse)
            order = -order;
        if (order != 0)
            return order < 0;
    }
    return a.item->path() < b.item->path();
}

void ResultCollector::keepBest(size_t count)
{
    if (m_hits.size() <= count)
        return;
    auto order = [this](const Hit& a, const Hit& b) { return before(a, b); };
    std::nth_element(m_hits.begin(), m_hits.begin() + std::ptrdiff_t(count), m_hits.end(), order);
    m_hits.erase(m_hits.begin() + std::ptrdiff_t(count), m_hits.end());
}

void ResultCollector::merge(ResultCollector&& other)
{
    for (Hit& hit : other.m_hits)
        m_hits.push_back(std::move(hit));
    other.m_hits.clear();
    if (m_maxCount > 0)
        keepBest(m_maxCount);
}

std::vector<std::shared_ptr<FileItem>> ResultCollector::takeResults()
{
    if (m_maxCount > 0)
        keepBest(m_maxCount);
    std::sort(m_hits.begin(), m_hits.end(),
              [this](const Hit& a, const Hit& b) { return before(a, b); });
    std::vector<std::shared_ptr<FileItem>> results;
    results.reserve(m_hits.size());
    for (Hit& hit : m_hits)
        results.push_back(std::move(hit.item));
    m_hits.clear();
    return results;
}

} // namespace scan
