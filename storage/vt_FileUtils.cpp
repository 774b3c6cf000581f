// The members of vt_FileUtils, each forwarding to its subsystem.
#include "storage/vt_FileUtils.h"

#include "actions/MoveOutFolder.h"
#include "storage/AppVersion.h"
#include "storage/ComputerIdentity.h"
#include "storage/DataFolderLayout.h"
#include "storage/HomeVolumes.h"
#include "storage/StorageRoots.h"
#include "utils/JsonFiles.h"

QString vt_FileUtils::getPlatformUUID()
{
    return storage::getPlatformUUID();
}

QString vt_FileUtils::prefsKeyForComputerID()
{
    return storage::prefsKeyForComputerID();
}

QString vt_FileUtils::keyForComputerPassword()
{
    return storage::keyForComputerPassword();
}

QString vt_FileUtils::getComputerUUID()
{
    return storage::getComputerUUID();
}

QString vt_FileUtils::storedComputerUUID()
{
    return storage::storedComputerUUID();
}

QString vt_FileUtils::randomURLSafeString()
{
    return storage::randomURLSafeString();
}

std::optional<QByteArray> vt_FileUtils::randomDataOfLength(int count)
{
    return storage::randomDataOfLength(count);
}

QString vt_FileUtils::UUIDString()
{
    return storage::UUIDString();
}

std::optional<QString> vt_FileUtils::base64URLSafeZlibJSON(const QJsonValue& value)
{
    return jsonfiles::base64URLSafeZlibJSON(value);
}

QByteArray vt_FileUtils::JSONDataFromObj(const QJsonValue& value)
{
    return jsonfiles::JSONDataFromObj(value);
}

void vt_FileUtils::writeJsonFile(const QJsonValue& value, const QString& fullPath)
{
    jsonfiles::writeJsonFile(value, fullPath);
}

QJsonObject vt_FileUtils::readJsonFileMutableDictionary(const QString& path)
{
    return jsonfiles::readJsonFileMutableDictionary(path);
}

double vt_FileUtils::JSONDate(const QDateTime& moment)
{
    return jsonfiles::JSONDate(moment);
}

double vt_FileUtils::dateFromJSON(const QJsonValue& value)
{
    return jsonfiles::dateFromJSON(value);
}

std::optional<QJsonObject> vt_FileUtils::getDropboxInfoJSONDict()
{
    return storage::getDropboxInfoJSONDict();
}

std::optional<QString> vt_FileUtils::getHostFileContents()
{
    return storage::getHostFileContents();
}

std::optional<QString> vt_FileUtils::dropboxPathOLD()
{
    return storage::dropboxPathOLD();
}

void vt_FileUtils::digForDropboxFolders(QStringList& folders)
{
    storage::digForDropboxFolders(folders);
}

QStringList vt_FileUtils::dropBoxFolderGETAll()
{
    return storage::dropBoxFolderGETAll();
}

QString vt_FileUtils::dropBoxFolderGET(const QString& path)
{
    return storage::dropBoxFolderGET(path);
}

std::optional<QString> vt_FileUtils::findVantreeFolder(const QString& folder)
{
    return storage::findVantreeFolder(folder);
}

void vt_FileUtils::resetVantreeFolderCache()
{
    storage::resetVantreeFolderCache();
}

std::optional<QString> vt_FileUtils::dropBoxFolderVanTree(const QString& dropboxFolder)
{
    return storage::dropBoxFolderVanTree(dropboxFolder);
}

QStringList vt_FileUtils::dropBoxFolderVanTreeAll()
{
    return storage::dropBoxFolderVanTreeAll();
}

std::optional<QString> vt_FileUtils::googleDriveFolder()
{
    return storage::googleDriveFolder();
}

std::optional<QString> vt_FileUtils::googleDriveFolderVanTree(bool createWhenMissing)
{
    return storage::googleDriveFolderVanTree(createWhenMissing);
}

QStringList vt_FileUtils::storageFoldersDropBoxGDriveEtc(bool createWhenMissing)
{
    return storage::storageFoldersDropBoxGDriveEtc(createWhenMissing);
}

bool vt_FileUtils::isDropboxRunning()
{
    return storage::isDropboxRunning();
}

QString vt_FileUtils::getDataFolderPath(const QString& storageRoot)
{
    return storage::getDataFolderPath(storageRoot);
}

QString vt_FileUtils::getSessionsFolderPath(const QString& storageRoot)
{
    return storage::getSessionsFolderPath(storageRoot);
}

QString vt_FileUtils::getMarkerFilePath(const QString& storageRoot)
{
    return storage::getMarkerFilePath(storageRoot);
}

QString vt_FileUtils::getRootsPath(const QString& storageRoot)
{
    return storage::getRootsPath(storageRoot);
}

QString vt_FileUtils::getDefaultDropBoxUploadsFolderROOT(const QString& storageRoot)
{
    return storage::getDefaultDropBoxUploadsFolderROOT(storageRoot);
}

QString vt_FileUtils::getDefaultDropBoxUploadsFolder(const QString& storageRoot)
{
    return storage::getDefaultDropBoxUploadsFolder(storageRoot);
}

QString vt_FileUtils::getFileByDatePath(const QString& base)
{
    return storage::getFileByDatePath(base);
}

QStringList vt_FileUtils::homeVolumePaths()
{
    return storage::homeVolumePaths();
}

QString vt_FileUtils::iPhotoPath()
{
    return storage::iPhotoPath();
}

QString vt_FileUtils::iCloudPath()
{
    return storage::iCloudPath();
}

QString vt_FileUtils::getAppVersionString()
{
    return storage::getAppVersionString();
}

QString vt_FileUtils::getDefaultMoveFromFolder()
{
    return actions::getDefaultMoveFromFolder();
}
