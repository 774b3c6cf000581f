// The default folder that items moved out of the Dropbox folder go to.
#include "platform/workspace/Workspace.h"
#include "utils/PathRules.h"
#include "utils/vt_FileUtils.h"

#include <QDir>

QString vt_FileUtils::getDefaultMoveFromFolder()
{
    QString downloads = workspace::downloadsFolder();
    if (downloads.isEmpty())
        downloads = paths::expandTilde(QStringLiteral("~/Downloads"));
    const QString folder =
        getFileByDatePath(paths::appendingPathComponent(downloads, QStringLiteral("From Dropbox")));
    // When it cannot be made, the move into it fails and says why.
    QDir().mkpath(folder);
    return folder;
}
