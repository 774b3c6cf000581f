// The uploads match cache of one storage root: an index of every file and folder below the
// indexed folders (in practice the root's uploads folder) by match key, the name with the
// size or the folder mark. Rebuilt on the shared background pool; a lookup narrows the
// candidates through the index and then compares contents, so a match is an identical copy.
//
// Two locks guard the two fields; when both are needed the folders lock is taken first.
#pragma once

#include "search/MatchIndex.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <optional>

class vt_FileCompareCache
{
public:
    // Match key -> paths of the items under it, in enumeration order.
    using Index = MatchIndex;

    vt_FileCompareCache() = default;
    vt_FileCompareCache(const vt_FileCompareCache&) = delete;
    vt_FileCompareCache& operator=(const vt_FileCompareCache&) = delete;

    // Replaces the folders to index and starts a rebuild.
    void setCachedFolders(const QStringList& folders);
    // Starts a rebuild of the current folders on the shared background pool.
    void buildCache();
    // Builds the index of the folders and installs it, unless the folders to index have
    // changed since: a build for a replaced list throws its index away.
    void buildCacheThread(const QStringList& folders);
    // Adds every item below the folder, at any depth, hidden ones and package contents
    // included; symbolic links are indexed but not followed.
    static void addValuesFrom(const QString& folder, Index& index);
    // name + "__+_folder" for a folder, name + "__+_" + size otherwise (0 when the size
    // cannot be read); nothing for an item without a name.
    static std::optional<QString> keyFromURL(const QString& path);
    // An indexed item with the same key and equal contents, or nothing.
    std::optional<QString> matchingPath(const QString& path) const;

    QStringList folders() const;
    Index results() const;

private:
    mutable QMutex m_foldersLock;
    QStringList m_folders;
    mutable QMutex m_resultsLock;
    Index m_results;
};
