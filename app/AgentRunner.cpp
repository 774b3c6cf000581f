// The agent itself: the application object, one agent per user, the application delegate
// and its launch sequence, then the event loop until the process ends.
#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "app/vt_AppDelegate.h"
#include "platform/icons/Icons.h"
#include "preview/WorkerDecoding.h"
#include "service/vt_Searcher.h"
#include "utils/Logging.h"

#include <QApplication>
#include <QGuiApplication>
#include <QThreadPool>
#include <cstdio>
#include <memory>

namespace {

// True when a window system can be reached: a platform chosen explicitly, or an X11 or
// Wayland display. Without one a widget application would abort.
bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int runAgent(CommandContext& context)
{
    bool headless = context.headless;
    if (!headless && !displayAvailable()) {
        std::fputs("vantree: no display found, running headless\n", stderr);
        headless = true;
    }

    std::unique_ptr<QGuiApplication> application;
    if (headless) {
        // No window system at all; a desktop theme plugin would try to reach one.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("QT_QPA_PLATFORMTHEME");
        application = std::make_unique<QGuiApplication>(context.argc, context.argv);
    } else {
        application = std::make_unique<QApplication>(context.argc, context.argv);
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Vantree"));
        QGuiApplication::setDesktopFileName(QStringLiteral("vantree"));
    }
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

    vt_AppDelegate delegate(headless);
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &delegate,
                     &vt_AppDelegate::openArguments);
    delegate.applicationDidFinishLaunching();
    return application->exec();
}
