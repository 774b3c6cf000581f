// zep URLs and files opened with the agent: placeholders that only log until the links
// feature handles them.
#include "app/vt_AppDelegate.h"
#include "utils/Logging.h"

void vt_AppDelegate::handleOpenURL(const QUrl& url)
{
    qCInfo(lcApp, "open URL %s", qUtf8Printable(url.toString()));
}

void vt_AppDelegate::application_openFiles(const QStringList& paths)
{
    qCInfo(lcApp, "open files %s", qUtf8Printable(paths.join(QLatin1String(", "))));
}
