// The process-wide registry of uploads match caches, one per storage root, and their
// refresh: at most once a minute unless a copy into an uploads folder forces it.
#include "search/UploadsMatchCache.h"

#include "search/vt_FileCompareCache.h"
#include "storage/DataFolderLayout.h"
#include "storage/StorageRoots.h"
#include "utils/Clock.h"

#include <QHash>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <cmath>

namespace {

constexpr double kRefreshIntervalSeconds = 60.0;
// Gives the background rebuilds a head start before the caller goes on.
constexpr unsigned long kHeadStartMilliseconds = 200;

// Zero at first, so the first refresh always runs.
std::atomic<double> lastDone{0.0};

} // namespace

vt_FileCompareCache* search::getCompareCache(const QString& storageRoot)
{
    static QMutex registryLock;
    // Caches live until the process ends (their builds may still run at exit), so neither
    // the map nor its caches are ever destroyed.
    static auto* const sUploadsCache = new QHash<QString, vt_FileCompareCache*>();
    QMutexLocker lock(&registryLock);
    vt_FileCompareCache*& cache = (*sUploadsCache)[storageRoot];
    if (!cache)
        cache = new vt_FileCompareCache();
    return cache;
}

void search::refreshMatchedFilesCache(bool force)
{
    if (!force && std::abs(Clock::now() - lastDone.load()) <= kRefreshIntervalSeconds)
        return;
    const QStringList storageRoots = storage::storageFoldersDropBoxGDriveEtc();
    for (const QString& storageRoot : storageRoots) {
        const QString uploads = storage::getDefaultDropBoxUploadsFolderROOT(storageRoot);
        getCompareCache(storageRoot)->setCachedFolders({uploads});
    }
    QThread::msleep(kHeadStartMilliseconds);
    lastDone.store(Clock::now());
}
