#include "platform/metadata/scan/ResultCollector.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

namespace scan {

namespace {

// Orders two present values of one attribute.
int compareValues(const QVariant& a, const QVariant& b)
{
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const qint64 x = a.toDateTime().toMSecsSinceEpoch();
        const qint64 y = b.toDateTime().toMSecsSinceEpoch();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QStringList || b.typeId() == QMetaType::QStringList)
        return a.toStringList().value(0).compare(b.toStringList().value(0));
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString());
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

ResultCollector::ResultCollector(std::vector<SortKey> keys, int maxCount)
    : m_keys(std::move(keys)), m_maxCount(maxCount > 0 ? size_t(maxCount) : 0)
{}

void ResultCollector::add(ItemAttributes&& attributes)
{
    Hit hit;
    hit.values.reserve(m_keys.size());
    for (const SortKey& key : m_keys)
        hit.values.push_back(attributes.value(key.attribute));
    attributes.releaseLargeValues();
    hit.item = std::make_shared<FileItem>(std::move(attributes));
    m_hits.push_back(std::move(hit));
    if (m_maxCount > 0 && m_hits.size() >= 2 * m_maxCount + 64)
        keepBest(m_maxCount);
}

bool ResultCollector::before(const Hit& a, const Hit& b) const
{
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const bool hasA = a.values[i].isValid();
        const bool hasB = b.values[i].isValid();
        if (hasA != hasB)
            return hasA;
        if (!hasA)
            continue;
        int order = compareValues(a.values[i], b.values[i]);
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
