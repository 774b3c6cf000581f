#include "app/AgentRunner.h"

#include "app/AppLog.h"
#include "app/SingleInstance.h"
#include "app/vt_AppDelegate.h"
#include "platform/icons/Icons.h"
#include "preview/WorkerDecoding.h"
#include "service/vt_Searcher.h"
#include "utils/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThreadPool>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Replaces this process with the desktop session, the same arguments passed on; its first
// argument is this command's own path, which the login item names. Answers only when no
// desktop executable could be started.
void startDesktopSession(CommandContext& context)
{
    const QByteArray command =
        QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    std::vector<char*> arguments;
    arguments.push_back(const_cast<char*>(command.constData()));
    for (int index = 1; index < context.argc; ++index)
        arguments.push_back(context.argv[index]);
    arguments.push_back(nullptr);
    for (const QString& candidate :
         paths::privateFileCandidates(QLatin1String(kDesktopExecutable))) {
        const QByteArray path = QFile::encodeName(candidate);
        ::execv(path.constData(), arguments.data());
        if (errno != ENOENT)
            std::fprintf(stderr, "vantree: cannot start %s: %s\n", path.constData(),
                         std::strerror(errno));
    }
}

} // namespace

bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int runAgentLoop(QGuiApplication& application,
                 const std::function<std::unique_ptr<vt_AppDelegate>()>& makeDelegate)
{
    // Closing the main window or a panel leaves the agent running.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Thumbnails draw theme icons on the run queue's threads: set the theme up here, once.
    icons::ensureIconTheme();
    // Files are decoded by preview workers, one for each thread of the run queue, never in
    // this process.
    preview::installPreviewWorkers(vt_Searcher::opQ()->maxThreadCount());

    if (SingleInstance::handOver({})) {
        std::fputs("vantree: the agent is already running\n", stderr);
        return 0;
    }
    SingleInstance instance;
    if (!instance.listen())
        qCWarning(lcApp, "other processes cannot hand URLs and files to this agent");

    const std::unique_ptr<vt_AppDelegate> delegate = makeDelegate();
    QObject::connect(&instance, &SingleInstance::argumentsReceived, delegate.get(),
                     &vt_AppDelegate::openArguments);
    delegate->applicationDidFinishLaunching();
    return application.exec();
}

int runHeadlessAgent(CommandContext& context)
{
    // No window system at all; a desktop theme plugin would try to reach one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    QGuiApplication application(context.argc, context.argv);
    return runAgentLoop(application, [] { return std::make_unique<vt_AppDelegate>(true); });
}

int runAgent(CommandContext& context)
{
    if (!context.headless) {
        if (displayAvailable()) {
            startDesktopSession(context);
            std::fputs("vantree: the desktop session is not installed, running headless\n", stderr);
        } else {
            std::fputs("vantree: no display found, running headless\n", stderr);
        }
    }
    return runHeadlessAgent(context);
}
