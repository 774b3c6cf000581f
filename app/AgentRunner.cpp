#include "app/CommandLine.h"

#include "service/vt_Searcher.h"

#include <QGuiApplication>

int runAgent(CommandContext& context)
{
    if (context.headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(context.argc, context.argv);
    vt_Searcher::initializeThings();
    return application.exec();
}
