// Opening URLs and revealing items in the file manager of this desktop.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace workspace {

// Opens the URL in the default browser or handler; answers false on failure.
bool openUrl(const QUrl& url);

// Shows the items selected in the file manager (org.freedesktop.FileManager1.ShowItems),
// falling back to opening their parent folders.
void revealInFileManager(const QStringList& paths);

} // namespace workspace
