// The preview worker: leaves the network, loads its readers, confines itself, then decodes
// the files the agent hands it over the socket at descriptor 3, one at a time.
#include "platform/sandbox/Sandbox.h"
#include "preview/PreviewProtocol.h"
#include "preview/WorkerJobs.h"

#include <QGuiApplication>
#include <cstdio>

namespace {

constexpr int kAgentSocket = 3;

void report(const char* step, const QString& error)
{
    std::fprintf(stderr, "vantree-preview: %s: %s\n", step, qUtf8Printable(error));
}

} // namespace

int main(int argc, char* argv[])
{
    QString error;
    // First, while the process has one thread.
    if (!sandbox::leaveNetwork(&error))
        report("network namespace not entered; sockets stay refused by the filter", error);
    // Pictures are drawn on images; there is no window system to reach.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    QGuiApplication application(argc, argv);
    preview::worker::prepareReaders();
    sandbox::Limits limits;
    limits.cpuSeconds = preview::kWorkerCpuSeconds;
    const QStringList readable = {QStringLiteral("/usr"), QStringLiteral("/etc/fonts"),
                                  QStringLiteral("/var/cache/fontconfig")};
    if (!sandbox::confine(limits, readable, &error)) {
        report("not confined", error);
        return 1;
    }
    return preview::worker::serve(kAgentSocket);
}
