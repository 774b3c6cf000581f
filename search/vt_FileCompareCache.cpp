#include "search/vt_FileCompareCache.h"

#include "platform/fileops/FileOperations.h"
#include "search/TreeIndexing.h"
#include "utils/NativePaths.h"
#include "utils/PathRules.h"

#include <QThreadPool>
#include <malloc.h>
#include <sys/stat.h>
#include <utility>

void vt_FileCompareCache::setCachedFolders(const QStringList& folders)
{
    {
        QMutexLocker lock(&m_foldersLock);
        m_folders = folders;
    }
    buildCache();
}

void vt_FileCompareCache::buildCache()
{
    QStringList folders;
    {
        QMutexLocker lock(&m_foldersLock);
        folders = m_folders;
    }
    QThreadPool::globalInstance()->start([this, folders] { buildCacheThread(folders); });
}

void vt_FileCompareCache::buildCacheThread(const QStringList& folders)
{
    Index index;
    {
        // The last index's size is a good guess for this one.
        QMutexLocker lock(&m_resultsLock);
        index.reserve(m_results.itemCount());
    }
    for (const QString& folder : folders)
        addValuesFrom(folder, index);

    Index replaced;
    {
        QMutexLocker foldersLock(&m_foldersLock);
        if (m_folders != folders)
            return;
        QMutexLocker resultsLock(&m_resultsLock);
        replaced = std::exchange(m_results, std::move(index));
    }
    // The previous index is freed here, outside the locks; the memory of the walk and of
    // that index goes back to the system, not kept by the allocator for as long as the agent
    // runs.
    replaced = Index();
    ::malloc_trim(0);
}

void vt_FileCompareCache::addValuesFrom(const QString& folder, Index& index)
{
    if (!folder.isEmpty())
        treeindex::indexTree(folder, index);
}

std::optional<QString> vt_FileCompareCache::keyFromURL(const QString& path)
{
    const QString name = paths::lastPathComponent(path);
    if (name.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> native = paths::toNative(path);
    struct stat status;
    if (!native || ::stat(native->constData(), &status) != 0)
        return treeindex::fileKey(name, 0);
    return S_ISDIR(status.st_mode) ? treeindex::folderKey(name)
                                   : treeindex::fileKey(name, qint64(status.st_size));
}

std::optional<QString> vt_FileCompareCache::matchingPath(const QString& path) const
{
    const std::optional<QString> key = keyFromURL(path);
    if (!key)
        return std::nullopt;
    QStringList candidates;
    {
        QMutexLocker lock(&m_resultsLock);
        candidates = m_results.value(*key);
    }
    for (const QString& candidate : candidates) {
        if (fileops::contentsEqualAtPath(candidate, path))
            return candidate;
    }
    return std::nullopt;
}

QStringList vt_FileCompareCache::folders() const
{
    QMutexLocker lock(&m_foldersLock);
    return m_folders;
}

vt_FileCompareCache::Index vt_FileCompareCache::results() const
{
    QMutexLocker lock(&m_resultsLock);
    return m_results;
}
