// Gathers a query's hits (one collector per scanning thread, merged at the end) and puts them in
// the order of its sorting attributes (each ascending, or descending when reversed; items lacking a
// value after those having one; ties by path), keeping at most the maximum count of the best ones.
// Memory stays bounded by about twice the maximum count, however many items match.
#pragma once

#include "platform/metadata/FileItem.h"
#include "platform/metadata/ItemAttributes.h"

#include <QVariant>
#include <memory>
#include <vector>

namespace scan {

struct SortKey
{
    mdq::Attribute attribute;
    bool reverse = false;
};

class ResultCollector
{
public:
    // maxCount 0 or less keeps every hit.
    ResultCollector(std::vector<SortKey> keys, int maxCount);

    // Takes over a hit's attributes, reading its sorting values now.
    void add(ItemAttributes&& attributes);

    // Takes over the hits another collector kept.
    void merge(ResultCollector&& other);

    // The kept hits, in order.
    std::vector<std::shared_ptr<FileItem>> takeResults();

private:
    // A sorting value in a form that compares cheaply: dates and numbers as numbers.
    struct SortValue
    {
        bool present = false;
        bool textual = false;
        double number = 0;
        QString text;
    };
    struct Hit
    {
        std::shared_ptr<FileItem> item;
        std::vector<SortValue> values;
    };

    static SortValue sortValue(const QVariant& value);

    bool before(const Hit& a, const Hit& b) const;
    void keepBest(size_t count);

    std::vector<SortKey> m_keys;
    size_t m_maxCount;
    std::vector<Hit> m_hits;
};

} // namespace scan
