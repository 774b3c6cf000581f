// File and identity utilities shared by the whole agent, as class-level operations.
//
// The operations are grouped by subject, and each group is implemented in the file of its
// subject: computer identity (utils/ComputerIdentity.cpp), encodings and JSON files
// (utils/JsonFiles.cpp), storage roots (storage/StorageRoots.cpp), the data folder layout
// (storage/DataFolderLayout.cpp), special folders (storage/HomeVolumes.cpp), the
// application version (storage/AppVersion.cpp) and the move-out folder
// (actions/MoveOutFolder.cpp).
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
    // --- Computer identity ---------------------------------------------------------------

    // The machine's hardware UUID, or the computer name when it cannot be read; kept for the
    // rest of the process once obtained.
    static QString getPlatformUUID();
    // "ComputerUUID_" + platform UUID: the user-defaults key of the computer identifier.
    static QString prefsKeyForComputerID();
    // "computer_password_" + platform UUID: the password store's account of the password.
    static QString keyForComputerPassword();
    // The computer identifier, made and stored on first use.
    static QString getComputerUUID();
    // The stored computer identifier, or "" before the first use made one.
    static QString storedComputerUUID();
    // A new identifier: 24 secure random bytes in URL-safe Base64 (32 characters).
    static QString randomURLSafeString();
    // That many bytes from the secure random source, or nothing when it fails.
    static std::optional<QByteArray> randomDataOfLength(int count);
    // A new UUID in its standard upper-case 8-4-4-4-12 form.
    static QString UUIDString();

    // --- Encodings and JSON files --------------------------------------------------------

    // The payload envelope: compact JSON, one zlib stream (level 6, window 15), URL-safe
    // Base64. Nothing when the value is undefined or cannot be written as JSON.
    static std::optional<QString> base64URLSafeZlibJSON(const QJsonValue& value);
    // The indented JSON text of an object or array as UTF-8 bytes.
    static QByteArray JSONDataFromObj(const QJsonValue& value);
    // Writes the indented JSON text atomically (temporary file in the same folder, then
    // rename). Failures are not reported.
    static void writeJsonFile(const QJsonValue& value, const QString& fullPath);
    // The JSON object in the file; an empty object for a missing, unreadable or non-object
    // file (the last logged), and for one that is no regular file or larger than 1 MB.
    static QJsonObject readJsonFileMutableDictionary(const QString& path);
    // A point in time as a JSON date: seconds since the Unix epoch, fraction kept.
    static double JSONDate(const QDateTime& moment);
    // A JSON date (a number or a numeric text) as seconds since the epoch; 0 otherwise.
    static double dateFromJSON(const QJsonValue& value);

    // --- Storage roots -------------------------------------------------------------------

    // ~/.dropbox/info.json, or nothing when the file does not exist.
    static std::optional<QJsonObject> getDropboxInfoJSONDict();
    // The UTF-8 text of ~/.dropbox/host.db, or nothing.
    static std::optional<QString> getHostFileContents();
    // The Dropbox folder named by ~/.dropbox/host.db, or nothing.
    static std::optional<QString> dropboxPathOLD();
    // Appends the home folder's "Dropbox ..." folders that are not yet in the list.
    static void digForDropboxFolders(QStringList& folders);
    // The Dropbox folder list, in discovery order.
    static QStringList dropBoxFolderGETAll();
    // The Dropbox folder that holds the path, else ~/Dropbox when it exists, else "".
    static QString dropBoxFolderGET(const QString& path);
    // A storage root found by searching below the folder (down to depth 5), or nothing.
    static std::optional<QString> findVantreeFolder(const QString& folder);
    // Forgets the cached storage root (user default lastBestPath).
    static void resetVantreeFolderCache();
    // The storage root inside a Dropbox folder, or nothing.
    static std::optional<QString> dropBoxFolderVanTree(const QString& dropboxFolder);
    // The storage roots of all Dropbox folders, in list order.
    static QStringList dropBoxFolderVanTreeAll();
    // ~/GDrive when it exists.
    static std::optional<QString> googleDriveFolder();
    // ~/GDrive/Apps/vantree (created when missing, unless told not to) when ~/GDrive exists.
    static std::optional<QString> googleDriveFolderVanTree(bool createWhenMissing = true);
    // The storage root list: the Dropbox storage roots, then the Google Drive one (created
    // when missing, unless told not to).
    static QStringList storageFoldersDropBoxGDriveEtc(bool createWhenMissing = true);
    // True when one of the user's processes is a Dropbox client (storage/DropboxClient.h).
    static bool isDropboxRunning();

    // --- Data folder layout --------------------------------------------------------------

    // <root>/data.vtrdata, created when missing; "" for an empty root.
    static QString getDataFolderPath(const QString& storageRoot);
    // <root>/data.vtrdata/sessions (not created: the web application makes it).
    static QString getSessionsFolderPath(const QString& storageRoot);
    // <root>/data.vtrdata/sessions_are_here.json (written by the web application only).
    static QString getMarkerFilePath(const QString& storageRoot);
    // <root>/data.vtrdata/computers, created on every call.
    static QString getRootsPath(const QString& storageRoot);
    // <root>/uploads, created when missing.
    static QString getDefaultDropBoxUploadsFolderROOT(const QString& storageRoot);
    // <root>/uploads/<year>/<month>, created when missing.
    static QString getDefaultDropBoxUploadsFolder(const QString& storageRoot);
    // <base>/<year>/<month> of the current local date; creates nothing.
    static QString getFileByDatePath(const QString& base);

    // --- Special folders -----------------------------------------------------------------

    // The roots an empty search folder lists: home, Documents, Desktop, Downloads, iCloud,
    // iPhoto, the Dropbox folders and the mounted local volumes.
    static QStringList homeVolumePaths();
    // The iPhoto library, or "" when none exists.
    static QString iPhotoPath();
    // ~/Library/Mobile Documents when it exists, else "".
    static QString iCloudPath();

    // --- Application version -------------------------------------------------------------

    // The short version, or the bundle version when the short one is missing or 21
    // characters or longer.
    static QString getAppVersionString();

    // --- Move out of the cloud folder ----------------------------------------------------

    // <Downloads>/From Dropbox/<year>/<month>, created when missing.
    static QString getDefaultMoveFromFolder();
};
