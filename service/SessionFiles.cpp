// Session files: the web application keeps one file per live web session directly in a
// storage root's sessions folder; the service lists them to decide whether to poll and
// deletes the ones that have gone stale.
#include "platform/workspace/Workspace.h"
#include "service/vt_Searcher.h"
#include "utils/Clock.h"
#include "utils/vt_FileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cmath>

namespace {

// A session file more than this many seconds away from now, either way, is stale.
const double kStaleSessionSeconds = 2000.0;

struct SessionFile
{
    QString name; // the file name without its last extension
    QString path;
};

// The files directly in the root's sessions folder whose extension is exactly "json",
// hidden entries left out. Subfolders are not entered.
QList<SessionFile> sessionFiles(const QString& storageRoot)
{
    if (storageRoot.isEmpty())
        return {};
    const QString folder = vt_FileUtils::getSessionsFolderPath(storageRoot);
    if (folder.isEmpty())
        return {};
    // Without QDir::Hidden the listing already skips names beginning with ".".
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::NoSort);
    if (entries.isEmpty())
        return {};
    const QStringList hiddenNames = workspace::hiddenNamesInFolder(folder);
    QList<SessionFile> files;
    for (const QFileInfo& entry : entries) {
        if (entry.suffix() != QLatin1String("json") || hiddenNames.contains(entry.fileName()))
            continue;
        files.append({entry.completeBaseName(), entry.filePath()});
    }
    return files;
}

} // namespace

std::optional<vt_Searcher::SessionTable> vt_Searcher::get_sessions(const QString& storageRoot,
                                                                   bool readSessionFiles)
{
    // Every caller asks for names and locations only; the files' contents are not read.
    Q_UNUSED(readSessionFiles);
    SessionTable table;
    for (const SessionFile& file : sessionFiles(storageRoot)) {
        table.insert(file.name, QJsonObject{{QStringLiteral("session_file_url"),
                                             QUrl::fromLocalFile(file.path).toString()}});
    }
    if (table.isEmpty())
        return std::nullopt;
    return table;
}

void vt_Searcher::checkForUserHungUp()
{
    for (const QString& storageRoot : vt_FileUtils::storageFoldersDropBoxGDriveEtc())
        eraseOldOSSessions(storageRoot);
}

void vt_Searcher::eraseOldOSSessions(const QString& storageRoot)
{
    const double now = Clock::now();
    for (const SessionFile& file : sessionFiles(storageRoot)) {
        // A missing or unusable date reads as 0, the epoch: such a file is always stale.
        const QJsonObject content = vt_FileUtils::readJsonFileMutableDictionary(file.path);
        const double date = vt_FileUtils::dateFromJSON(content.value(QLatin1String("date")));
        if (std::fabs(now - date) > kStaleSessionSeconds)
            QFile::remove(file.path); // a failure is retried by the next tick
    }
}
