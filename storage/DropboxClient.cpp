#include "storage/DropboxClient.h"

#include <algorithm>

namespace dropbox_client {

namespace {

bool namesAClient(const QString& text)
{
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("dropbox")) || lower.contains(QLatin1String("maestral"));
}

} // namespace

bool isClient(const workspace::RunningProcess& process)
{
    const QStringList& arguments = process.arguments;
    const auto fileName = [](const QString& path) { return path.section(QLatin1Char('/'), -1); };
    if (namesAClient(process.executable) ||
        (!arguments.isEmpty() && namesAClient(fileName(arguments.at(0)))))
        return true;
    if (arguments.size() < 2)
        return false;
    if (arguments.at(1) == QLatin1String("-m"))
        return arguments.size() > 2 && namesAClient(arguments.at(2));
    return arguments.at(1).contains(QLatin1Char('/')) && namesAClient(fileName(arguments.at(1)));
}

bool noticeDue(const QStringList& dropboxFolders, const QList<workspace::RunningProcess>& processes)
{
    return !dropboxFolders.isEmpty() && std::none_of(processes.begin(), processes.end(), isClient);
}

QString stateWord(const QStringList& dropboxFolders,
                  const QList<workspace::RunningProcess>& processes)
{
    if (std::any_of(processes.begin(), processes.end(), isClient))
        return QStringLiteral("running");
    return dropboxFolders.isEmpty() ? QStringLiteral("no folder") : QStringLiteral("not running");
}

} // namespace dropbox_client
