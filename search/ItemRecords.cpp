#include "search/ItemRecords.h"

#include "platform/metadata/MDAttributes.h"
#include "platform/metadata/MDItem.h"
#include "platform/workspace/Workspace.h"
#include "search/DirectoryScan.h"
#include "search/RecordMaking.h"
#include "storage/HomeVolumes.h"
#include "utils/NativePaths.h"
#include "utils/PathRules.h"

#include <QJsonValue>

namespace records {

const QString& IPhotoLibrary::path()
{
    if (!m_path)
        m_path = storage::iPhotoPath();
    return *m_path;
}

bool sealedPackage(const QString& path, bool isFolder, IPhotoLibrary& library)
{
    // Only folders with an extension can be packages; asking the workspace is left for
    // those few.
    if (!isFolder || paths::pathExtension(path).isEmpty())
        return false;
    if (!workspace::isPackagePath(path))
        return false;
    return path != library.path() && paths::pathExtension(path) != QLatin1String("aplibrary");
}

QString displayNameFor(const QString& path, const QString& fileManagerName)
{
    QString name = fileManagerName;
    if (paths::pathExtension(path).startsWith(QLatin1String("eml"))) {
        if (const auto item = MDItem::create(path))
            name = item->copyAttribute(QLatin1String(md::kMDItemDisplayName)).toString();
    }
    if (name.isEmpty())
        name = paths::lastPathComponent(path);
    return name;
}

ItemRecord recordFromStatus(const QString& path, const QString& name, const struct stat* status,
                            IPhotoLibrary& library)
{
    ItemRecord record;
    record.path = path;
    record.display = displayNameFor(path, name);
    record.modDate = 0.0;
    record.pkg = false;
    if (status) {
        const bool isFolder = S_ISDIR(status->st_mode);
        record.modDate = dirscan::modificationSeconds(*status);
        record.dir = isFolder;
        if (!isFolder)
            record.size = qint64(status->st_size);
        record.pkg = sealedPackage(path, isFolder, library);
    }
    return record;
}

} // namespace records

QJsonObject ItemRecord::toJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("path"), path);
    json.insert(QLatin1String("display"), display);
    if (dir)
        json.insert(QLatin1String("dir"), *dir);
    if (size)
        json.insert(QLatin1String("size"), *size);
    if (modDate)
        json.insert(QLatin1String("mod_date"), *modDate);
    if (pkg)
        json.insert(QLatin1String("pkg"), *pkg);
    if (pwordRequired)
        json.insert(QLatin1String("pword_required"), true);
    if (inDb)
        json.insert(QLatin1String("in_db"), true);
    if (inUploads)
        json.insert(QLatin1String("in_uploads"), true);
    if (!matchingPath.isEmpty())
        json.insert(QLatin1String("matching_path"), matchingPath);
    if (upOk)
        json.insert(QLatin1String("up_ok"), true);
    if (extraInfo)
        json.insert(QLatin1String("extra_info"), *extraInfo);
    if (previewWidth)
        json.insert(QLatin1String("preview_width"), *previewWidth);
    if (previewHeight)
        json.insert(QLatin1String("preview_height"), *previewHeight);
    return json;
}

ItemRecord search::fileInfoDict(const QString& path)
{
    const std::optional<QByteArray> native = paths::toNative(path);
    struct stat status;
    const bool readable = native && (::stat(native->constData(), &status) == 0 ||
                                     ::lstat(native->constData(), &status) == 0);
    records::IPhotoLibrary library;
    return records::recordFromStatus(path, workspace::displayNameAtPath(path),
                                     readable ? &status : nullptr, library);
}

QString search::displayNameAtPath(const QString& path)
{
    return records::displayNameFor(path, workspace::displayNameAtPath(path));
}

bool search::isSealedPackage(const QString& path)
{
    records::IPhotoLibrary library;
    return records::sealedPackage(path, paths::isFolderAtPath(path), library);
}
