// Process entry of the desktop session, which the vantree command starts when a desktop is
// wanted: the same command line, with the agent run with its windows, menus and tray icon.
#include "app/AgentRunner.h"
#include "app/DPOpenAtLogin.h"
#include "app/desktop/DesktopAppDelegate.h"

#include <QApplication>
#include <QFile>
#include <cstdio>

namespace {

int runDesktopAgent(CommandContext& context)
{
    if (context.headless || !displayAvailable())
        return runHeadlessAgent(context);
    QApplication application(context.argc, context.argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vantree"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vantree"));
    return runAgentLoop(application, [] { return std::make_unique<DesktopAppDelegate>(); });
}

} // namespace

int main(int argc, char** argv)
{
    // The command that started this session, which the login item starts again.
    if (argc > 0 && argv[0][0] == '/')
        DPOpenAtLogin::setApplicationPath(QFile::decodeName(argv[0]));
    return runCommandLine(argc, argv, runDesktopAgent);
}
