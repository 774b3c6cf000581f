// The uploads match cache's index: every item below the indexed folders by match key (its
// name with its size, or with the folder mark), kept compactly, since an uploads folder
// can hold hundreds of thousands of files for as long as the agent runs: each folder's path
// once, each item as its folder's number, its name's bytes and its size, and an
// open-addressing table from key to the items under it, chained in the order they were
// added. Paths are made only for the items a lookup finds.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The parts of a match key: the name, this separator, then the size or the folder mark.
inline constexpr QLatin1String kMatchKeySeparator("__+_");
inline constexpr QLatin1String kMatchKeyFolderMark("folder");

class MatchIndex
{
public:
    // Adds a folder whose entries follow; answers its number for them.
    std::uint32_t addFolder(const QString& path);
    // Adds an item of the folder: its name in the file-system encoding, its size, or a
    // negative size for a folder.
    void addItem(std::uint32_t folder, std::string_view name, std::int64_t size);
    void reserve(std::size_t items);

    // The number of distinct keys, and of items.
    qsizetype size() const { return m_keys; }
    std::size_t itemCount() const { return m_items.size(); }
    // The paths of the items under the key (see treeindex::fileKey and folderKey), in the
    // order they were added.
    QStringList value(const QString& key) const;

private:
    struct Item
    {
        std::uint32_t folder;
        std::uint32_t nameStart;
        std::uint32_t nameLength;
        // The next item of the same key, plus one; 0 ends the chain.
        std::uint32_t next;
        std::int64_t size;
    };
    // The first and last item of a key, plus one; 0 marks an empty slot.
    struct Slot
    {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
    };

    std::string_view nameOf(const Item& item) const;
    // The slot of the key, or the empty slot where it belongs.
    std::size_t slotOf(std::string_view name, std::int64_t size) const;
    void rehash(std::size_t slots);

    std::vector<QString> m_folders;
    std::string m_names;
    std::vector<Item> m_items;
    std::vector<Slot> m_slots;
    qsizetype m_keys = 0;
};
