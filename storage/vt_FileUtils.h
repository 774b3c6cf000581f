// File and identity utilities shared by the whole agent, as class-level operations.
//
// Each member forwards to the operation of the same name in the subsystem of its subject,
// declared, with what it does, in the header named above its group (storage/vt_FileUtils.cpp).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

class vt_FileUtils
{
public:
    // --- Computer identity (storage/ComputerIdentity.h) ----------------------------------
    static QString getPlatformUUID();
    static QString prefsKeyForComputerID();
    static QString keyForComputerPassword();
    static QString getComputerUUID();
    static QString storedComputerUUID();
    static QString randomURLSafeString();
    static std::optional<QByteArray> randomDataOfLength(int count);
    static QString UUIDString();

    // --- Encodings and JSON files (utils/JsonFiles.h) ------------------------------------
    static std::optional<QString> base64URLSafeZlibJSON(const QJsonValue& value);
    static QByteArray JSONDataFromObj(const QJsonValue& value);
    static void writeJsonFile(const QJsonValue& value, const QString& fullPath);
    static QJsonObject readJsonFileMutableDictionary(const QString& path);
    static double JSONDate(const QDateTime& moment);
    static double dateFromJSON(const QJsonValue& value);

    // --- Storage roots (storage/StorageRoots.h) ------------------------------------------
    static std::optional<QJsonObject> getDropboxInfoJSONDict();
    static std::optional<QString> getHostFileContents();
    static std::optional<QString> dropboxPathOLD();
    static void digForDropboxFolders(QStringList& folders);
    static QStringList dropBoxFolderGETAll();
    static QString dropBoxFolderGET(const QString& path);
    static std::optional<QString> findVantreeFolder(const QString& folder);
    static void resetVantreeFolderCache();
    static std::optional<QString> dropBoxFolderVanTree(const QString& dropboxFolder);
    static QStringList dropBoxFolderVanTreeAll();
    static std::optional<QString> googleDriveFolder();
    static std::optional<QString> googleDriveFolderVanTree(bool createWhenMissing = true);
    static QStringList storageFoldersDropBoxGDriveEtc(bool createWhenMissing = true);
    static bool isDropboxRunning();

    // --- Data folder layout (storage/DataFolderLayout.h) ---------------------------------
    static QString getDataFolderPath(const QString& storageRoot);
    static QString getSessionsFolderPath(const QString& storageRoot);
    static QString getMarkerFilePath(const QString& storageRoot);
    static QString getRootsPath(const QString& storageRoot);
    static QString getDefaultDropBoxUploadsFolderROOT(const QString& storageRoot);
    static QString getDefaultDropBoxUploadsFolder(const QString& storageRoot);
    static QString getFileByDatePath(const QString& base);

    // --- Special folders (storage/HomeVolumes.h) -----------------------------------------
    static QStringList homeVolumePaths();
    static QString iPhotoPath();
    static QString iCloudPath();

    // --- Application version (storage/AppVersion.h) --------------------------------------
    static QString getAppVersionString();

    // --- Move out of the cloud folder (actions/MoveOutFolder.h) --------------------------
    static QString getDefaultMoveFromFolder();
};
