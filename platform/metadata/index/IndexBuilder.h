// Fills the metadata index and keeps it current. One pass over the roots brings every
// folder up to date: a folder whose modification time differs from the one it was listed at
// is listed again (new entries added, vanished ones removed with everything below them),
// and every entry whose kind, size or modification time changed has its attributes, tags,
// keywords and text read again. The first build is the same pass over an empty index.
// Hidden entries, symbolic links' targets, the pseudo file systems, the operating system's
// trees and the index's own folder are never indexed, as a scan never visits them.
// Changes are written in batches of transactions; runs on one thread.
#pragma once

#include "platform/metadata/ItemAttributes.h"
#include "platform/metadata/index/IndexDatabase.h"
#include "platform/metadata/index/ItemPaths.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mdindex {

class IndexBuilder
{
public:
    // excludedFolder: a folder left out with everything below it (the index's own).
    IndexBuilder(IndexDatabase& database, QStringList roots, QString excludedFolder);

    // Called with each folder the builder has brought up to date, so it can be watched.
    void setFolderVisitor(std::function<void(const std::string& path)> visitor);
    // Larger transactions, for a first build that no query reads yet; into an empty index,
    // its folder index is made once at the end.
    void setBulk(bool bulk) { m_bulk = bulk; }
    // Set from another thread to make a pass end early.
    void setStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }

    // One pass over every root; false when the database failed (see corrupted()).
    bool synchronize();
    // Lists these folders again (after change notifications), and synchronises the new
    // folders they hold all the way down. Folders outside the index are ignored.
    bool refreshFolders(const std::vector<std::string>& folders);

    bool corrupted() const { return m_corrupted; }
    std::int64_t itemCount() const;

private:
    struct Row
    {
        std::int64_t id = 0;
        // Rebuilt from the folder's path and the name.
        std::string path;
        int kind = 0;
        std::optional<std::int64_t> size;
        std::int64_t stamp = 0;
        std::optional<std::int64_t> listed;
    };
    struct PendingFolder
    {
        Row row;
        bool deep = false;
        // Added by this pass: nothing of it is in the index yet.
        bool fresh = false;
    };

    bool prepareStatements();
    bool ensureRoots(std::vector<PendingFolder>& pending);
    bool run(std::vector<PendingFolder> pending);
    bool syncFolder(const PendingFolder& folder, std::vector<PendingFolder>& pending);
    // name: the entry's name, or a root's whole path.
    bool insertEntry(std::int64_t parent, const std::string& path, std::string_view name, int kind,
                     const struct stat& status, int folderDescriptor, Row& inserted);
    bool updateEntry(const Row& row, int kind, const struct stat& status, int folderDescriptor);
    // What the index keeps of one entry.
    struct EntryValues
    {
        std::optional<std::int64_t> size;
        std::int64_t milliseconds = 0;
        std::int64_t stamp = 0;
        QString type;
        // The folded names, when they differ from the name.
        std::optional<std::string> names;
        std::string tokens;
    };
    // Everything the index keeps of one entry: a single call, safe on any thread with its
    // own attributes object. folderKeepsTags: whether the folder's file system keeps user
    // extended attributes.
    static EntryValues readEntry(ItemAttributes& attributes, const std::string& path, int kind,
                                 const struct stat& status, int folderDescriptor,
                                 bool folderKeepsTags);
    bool insertValues(std::int64_t parent, const std::string& path, std::string_view name, int kind,
                      const EntryValues& values, Row& inserted);

    // A folder that this pass added, read on a helper thread: its entries with their values,
    // for the builder's thread to write.
    struct ScannedEntry
    {
        std::string name;
        int kind = 0;
        EntryValues values;
    };
    struct FolderScan
    {
        PendingFolder folder;
        bool opened = false;
        bool listingFailed = false;
        std::int64_t ownStamp = 0;
        std::vector<ScannedEntry> entries;
    };
    class FolderScanner;
    FolderScan scanFreshFolder(PendingFolder folder, ItemAttributes& attributes) const;
    bool writeScan(const FolderScan& scan, std::vector<PendingFolder>& pending);
    // The type's number, recording its conformance tree the first time; none on failure.
    std::optional<std::int64_t> typeNumber(const QString& type);
    bool writeWords(std::int64_t id, const EntryValues& values, bool replacing);
    // Removes the item and everything below it.
    bool removeSubtree(std::int64_t id);
    std::optional<Row> rowAtPath(const std::string& path);
    Row rowFrom(const Statement& statement, const std::string& path) const;
    bool isExcluded(const std::string& path) const;
    bool noteChange();
    bool fail();

    IndexDatabase& m_database;
    QStringList m_roots;
    std::string m_excluded;
    std::unordered_set<std::string> m_rootPaths;
    std::vector<std::string> m_rootList;
    std::function<void(const std::string&)> m_visitFolder;
    const std::atomic<bool>* m_stop = nullptr;
    bool m_corrupted = false;
    bool m_inTransaction = false;
    bool m_bulk = false;
    // One set of attributes, reset for each entry read.
    ItemAttributes m_attributes;
    // Whether the file system of the folder being listed keeps user extended attributes.
    bool m_folderKeepsTags = true;
    int m_changesInTransaction = 0;

    Statement m_children;
    Statement m_byId;
    Statement m_insert;
    Statement m_update;
    Statement m_setListed;
    Statement m_deleteWords;
    Statement m_insertWords;
    QHash<QString, std::int64_t> m_typeNumbers;
    Statement m_insertType;
    Statement m_typeId;
    Statement m_insertGrams;
    Statement m_deleteGrams;
    Statement m_namesOf;
    Statement m_selectTree;
    Statement m_deleteItem;
    std::optional<ItemPaths> m_paths;
};

} // namespace mdindex
