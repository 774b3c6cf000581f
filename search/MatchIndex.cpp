#include "search/MatchIndex.h"

#include "utils/NativePaths.h"
#include "utils/PathRules.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <utility>

namespace {

std::size_t hashOf(std::string_view name, std::int64_t size)
{
    return std::hash<std::string_view>()(name) ^ (std::uint64_t(size) * 0x9E3779B97F4A7C15ull);
}

} // namespace

std::uint32_t MatchIndex::addFolder(const QString& path)
{
    m_folders.push_back(path);
    return std::uint32_t(m_folders.size() - 1);
}

void MatchIndex::reserve(std::size_t items)
{
    m_items.reserve(items);
    if (m_slots.size() < items * 2)
        rehash(std::max<std::size_t>(16, std::bit_ceil(items * 2)));
}

std::string_view MatchIndex::nameOf(const Item& item) const
{
    return std::string_view(m_names).substr(item.nameStart, item.nameLength);
}

std::size_t MatchIndex::slotOf(std::string_view name, std::int64_t size) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = hashOf(name, size) & mask;; slot = (slot + 1) & mask) {
        const Slot& found = m_slots[slot];
        if (found.first == 0)
            return slot;
        const Item& item = m_items[found.first - 1];
        if (item.size == size && nameOf(item) == name)
            return slot;
    }
}

void MatchIndex::rehash(std::size_t slots)
{
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(slots));
    for (const Slot& slot : old) {
        if (slot.first != 0) {
            const Item& item = m_items[slot.first - 1];
            m_slots[slotOf(nameOf(item), item.size)] = slot;
        }
    }
}

void MatchIndex::addItem(std::uint32_t folder, std::string_view name, std::int64_t size)
{
    // Folders all share one mark.
    size = std::max<std::int64_t>(size, -1);
    // At most half full, so that probes stay short.
    if ((m_items.size() + 1) * 2 > m_slots.size())
        rehash(std::max<std::size_t>(16, m_slots.size() * 2));
    m_items.push_back(
        Item{folder, std::uint32_t(m_names.size()), std::uint32_t(name.size()), 0, size});
    m_names.append(name);
    const auto added = std::uint32_t(m_items.size());
    Slot& slot = m_slots[slotOf(name, size)];
    if (slot.first == 0) {
        slot = Slot{added, added};
        ++m_keys;
        return;
    }
    m_items[slot.last - 1].next = added;
    slot.last = added;
}

QStringList MatchIndex::value(const QString& key) const
{
    const qsizetype separator = key.lastIndexOf(kMatchKeySeparator);
    if (separator < 0 || m_slots.empty())
        return {};
    const QStringView tail = QStringView(key).mid(separator + kMatchKeySeparator.size());
    std::int64_t size = -1;
    if (tail != kMatchKeyFolderMark) {
        bool number = false;
        size = tail.toLongLong(&number);
        if (!number || size < 0)
            return {};
    }
    const std::optional<QByteArray> name = paths::toNative(key.left(separator));
    if (!name)
        return {};
    const Slot& slot =
        m_slots[slotOf(std::string_view(name->constData(), size_t(name->size())), size)];
    QStringList paths;
    for (std::uint32_t at = slot.first; at != 0; at = m_items[at - 1].next) {
        const Item& item = m_items[at - 1];
        paths.append(
            paths::appendingPathComponent(m_folders[item.folder], paths::fromNative(nameOf(item))));
    }
    return paths;
}
