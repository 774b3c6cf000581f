// The default folder that items moved out of the Dropbox folder go to.
#include "actions/MoveOutFolder.h"

#include "platform/workspace/Workspace.h"
#include "storage/DataFolderLayout.h"
#include "utils/PathRules.h"

#include <QDir>

QString actions::getDefaultMoveFromFolder()
{
    QString downloads = workspace::downloadsFolder();
    if (downloads.isEmpty())
        downloads = paths::expandTilde(QStringLiteral("~/Downloads"));
    const QString folder = storage::getFileByDatePath(
        paths::appendingPathComponent(downloads, QStringLiteral("From Dropbox")));
    // When it cannot be made, the move into it fails and says why.
    QDir().mkpath(folder);
    return folder;
}
