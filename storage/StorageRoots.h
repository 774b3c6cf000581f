// The storage roots: the Dropbox folders and the storage root inside each, the Google
// Drive one, and whether the Dropbox client runs.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace storage {

// ~/.dropbox/info.json, or nothing when the file does not exist.
std::optional<QJsonObject> getDropboxInfoJSONDict();
// The UTF-8 text of ~/.dropbox/host.db, or nothing.
std::optional<QString> getHostFileContents();
// The Dropbox folder named by ~/.dropbox/host.db, or nothing.
std::optional<QString> dropboxPathOLD();
// Appends the home folder's "Dropbox ..." folders that are not yet in the list.
void digForDropboxFolders(QStringList& folders);
// The Dropbox folder list, in discovery order.
QStringList dropBoxFolderGETAll();
// The Dropbox folder that holds the path, else ~/Dropbox when it exists, else "".
QString dropBoxFolderGET(const QString& path);
// A storage root found by searching below the folder (down to depth 5), or nothing.
std::optional<QString> findVantreeFolder(const QString& folder);
// Forgets the cached storage root (user default lastBestPath).
void resetVantreeFolderCache();
// The storage root inside a Dropbox folder, or nothing.
std::optional<QString> dropBoxFolderVanTree(const QString& dropboxFolder);
// The storage roots of all Dropbox folders, in list order.
QStringList dropBoxFolderVanTreeAll();
// ~/GDrive when it exists.
std::optional<QString> googleDriveFolder();
// ~/GDrive/Apps/vantree (created when missing, unless told not to) when ~/GDrive exists.
std::optional<QString> googleDriveFolderVanTree(bool createWhenMissing = true);
// The storage root list: the Dropbox storage roots, then the Google Drive one (created when
// missing, unless told not to).
QStringList storageFoldersDropBoxGDriveEtc(bool createWhenMissing = true);
// True when one of the user's processes is a Dropbox client (storage/DropboxClient.h).
bool isDropboxRunning();

} // namespace storage
