#include "storage/DropboxClient.h"

#include <QRegularExpression>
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
    if (namesAClient(process.executable))
        return true;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList arguments = process.commandLine.split(blanks, Qt::SkipEmptyParts);
    return std::any_of(arguments.begin(), arguments.end(), [](const QString& argument) {
        return namesAClient(argument.section(QLatin1Char('/'), -1));
    });
}

bool noticeDue(const QStringList& dropboxFolders, const QList<workspace::RunningProcess>& processes)
{
    return !dropboxFolders.isEmpty() && std::none_of(processes.begin(), processes.end(), isClient);
}

} // namespace dropbox_client
