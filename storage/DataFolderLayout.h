// The folders and files a storage root holds: its data folder, sessions, marker file,
// computer info files and dated uploads.
#pragma once

#include <QString>

namespace storage {

// <root>/data.vtrdata, created when missing; "" for an empty root.
QString getDataFolderPath(const QString& storageRoot);
// <root>/data.vtrdata/sessions (not created: the web application makes it).
QString getSessionsFolderPath(const QString& storageRoot);
// <root>/data.vtrdata/sessions_are_here.json (written by the web application only).
QString getMarkerFilePath(const QString& storageRoot);
// <root>/data.vtrdata/computers, created on every call.
QString getRootsPath(const QString& storageRoot);
// <root>/uploads, created when missing.
QString getDefaultDropBoxUploadsFolderROOT(const QString& storageRoot);
// <root>/uploads/<year>/<month>, created when missing.
QString getDefaultDropBoxUploadsFolder(const QString& storageRoot);
// <base>/<year>/<month> of the current local date; creates nothing.
QString getFileByDatePath(const QString& base);

} // namespace storage
