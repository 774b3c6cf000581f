// Names compare as a person expects in a file manager: case-insensitive, digit runs by
// their value, full-width and half-width forms alike, in the user's locale; names equal
// under those rules still get a fixed order from a plain comparison, so no two different
// names compare as the same.
#include "search/FinderOrder.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <algorithm>
#include <vector>

namespace {

QCollator makeFinderCollator()
{
    // The C locale makes the collator ignore numeric mode: collate as English then.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    // Case-insensitive comparison also ignores width differences (both are tertiary).
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    collator.setIgnorePunctuation(false);
    return collator;
}

// A collator is not safe to share between threads while it initialises: one per thread.
const QCollator& finderCollator()
{
    thread_local const QCollator collator = makeFinderCollator();
    return collator;
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// The forced ordering: a collation tie between different names goes to a plain comparison.
int tieBroken(int collated, const QString& a, const QString& b)
{
    return collated != 0 ? sign(collated) : sign(QString::compare(a, b, Qt::CaseSensitive));
}

} // namespace

int search::finderSortWithLocale(const ItemRecord& a, const ItemRecord& b)
{
    return tieBroken(finderCollator().compare(a.display, b.display), a.display, b.display);
}

namespace finder {

void sortByDisplayName(ItemRecords& records)
{
    const QCollator& collator = finderCollator();
    struct Keyed
    {
        QCollatorSortKey key;
        qsizetype index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i)
        keyed.push_back({collator.sortKey(records.at(i).display), i});

    std::stable_sort(keyed.begin(), keyed.end(), [&records](const Keyed& a, const Keyed& b) {
        return tieBroken(a.key.compare(b.key), records.at(a.index).display,
                         records.at(b.index).display) < 0;
    });

    ItemRecords sorted;
    sorted.reserve(records.size());
    for (const Keyed& entry : keyed)
        sorted.append(std::move(records[entry.index]));
    records = std::move(sorted);
}

} // namespace finder
