#include "storage/DropboxClient.h"

#include "platform/workspace/RunningProcesses.h"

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

State state(const QStringList& dropboxFolders, bool clientRunning)
{
    if (clientRunning)
        return State::Running;
    return dropboxFolders.isEmpty() ? State::NoFolder : State::NotRunning;
}

QString stateWord(State state)
{
    switch (state) {
    case State::Running:
        return QStringLiteral("running");
    case State::NotRunning:
        return QStringLiteral("not running");
    case State::NoFolder:
        break;
    }
    return QStringLiteral("no folder");
}

} // namespace dropbox_client
