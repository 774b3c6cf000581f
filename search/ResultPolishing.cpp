// Polishing the returned page of a search: where each item lies relative to the cloud
// folder, whether it may be uploaded, where an identical copy already sits, and its
// metadata line and preview size.
#include "search/ResultPolishing.h"

#include "platform/metadata/MDItem.h"
#include "search/ItemMetadata.h"
#include "search/UploadsMatchCache.h"
#include "search/vt_FileCompareCache.h"
#include "storage/StorageRoots.h"
#include "utils/PathRules.h"

#include <array>

namespace {

// Standard folders directly inside the home folder, offered as places, not as uploads.
const std::array<QLatin1String, 9> kHomePlaces = {
    QLatin1String("/Desktop"),  QLatin1String("/Documents"), QLatin1String("/Downloads"),
    QLatin1String("/Dropbox"),  QLatin1String("/Movies"),    QLatin1String("/Music"),
    QLatin1String("/Pictures"), QLatin1String("/Public"),    QLatin1String("/Sites")};

// Media libraries anywhere inside the home folder, too large to upload as one item.
const std::array<QLatin1String, 4> kMediaLibraries = {
    QLatin1String("/Pictures/Aperture Library"), QLatin1String("/Pictures/iPhoto Library"),
    QLatin1String("/Music/iTunes"), QLatin1String("/Music/iTunes/iTunes Media")};

template <size_t N>
bool endsWithAny(const QString& path, const std::array<QLatin1String, N>& suffixes)
{
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&path](QLatin1String suffix) { return path.endsWith(suffix); });
}

// Path components with the leading "/" counted as one: /Users/name/Desktop has 4.
qsizetype componentCount(const QString& path)
{
    const qsizetype names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size();
    return path.startsWith(QLatin1Char('/')) ? names + 1 : names;
}

} // namespace

bool search::okToUpload(const QString& path)
{
    if (path.size() < 10)
        return false;
    const QString home = paths::homeFolder();
    if (path == home)
        return false;
    if (!home.isEmpty() && path.startsWith(home) && paths::isFolderAtPath(path)) {
        if (componentCount(path) <= 4 && endsWithAny(path, kHomePlaces))
            return false;
        if (endsWithAny(path, kMediaLibraries))
            return false;
    }
    return !path.endsWith(QLatin1String("/System")) && !path.endsWith(QLatin1String("/Library"));
}

void search::polishResults(ItemRecords& items, const QString& storageRoot)
{
    refreshMatchedFilesCache(false);
    const QString dropboxFolder = storage::dropBoxFolderGET(storageRoot);
    // A match counts only inside the Dropbox folder, so without one nothing is looked up.
    vt_FileCompareCache* const matches =
        dropboxFolder.isEmpty() || storageRoot.isEmpty() ? nullptr : getCompareCache(storageRoot);

    for (ItemRecord& item : items) {
        if (item.path.isEmpty())
            continue;
        item.inDb = paths::isInsideFolder(item.path, dropboxFolder);
        item.inUploads = paths::isInsideFolder(item.path, storageRoot);
        if (!item.inDb && matches) {
            const std::optional<QString> copy = matches->matchingPath(item.path);
            if (copy && paths::isInsideFolder(*copy, dropboxFolder))
                item.matchingPath = *copy;
        }
        item.upOk = !item.inDb && okToUpload(item.path);

        const auto metadata = MDItem::create(item.path);
        item.extraInfo = extraInfoString(metadata.get());
        const QSizeF preview = previewSize(metadata.get());
        item.previewWidth = int(preview.width());
        item.previewHeight = int(preview.height());
    }
}
