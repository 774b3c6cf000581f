#include "app/CommandLine.h"

#include "BuildInfo.h"
#include "utils/AgentSettings.h"
#include "utils/Logging.h"

#include <QString>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// A common option that takes a value, and where the value goes.
struct ValueOption
{
    const char* name;
    std::function<void(const QString&)> apply;
};

const std::vector<ValueOption>& valueOptions()
{
    static const std::vector<ValueOption> options = {
        {"--server-url", AgentSettings::setServerUrlOverride},
        {"--website-url", AgentSettings::setWebsiteUrlOverride},
        {"--webapp-url", AgentSettings::setWebappUrlOverride},
        {"--link-url", AgentSettings::setLinkUrlOverride},
    };
    return options;
}

void printTo(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

QString usageText()
{
    return QStringLiteral(
        "Usage:\n"
        "  vantree [OPTIONS]                    the agent with its tray icon and windows\n"
        "  vantree --headless [OPTIONS]         the agent without any window or tray\n"
        "  vantree status [--json]              computer identifier, computer name, storage\n"
        "                                       roots, whether a password is set\n"
        "  vantree password set --stdin         sets the password from one line of standard\n"
        "                                       input (an empty line clears it)\n"
        "  vantree password clear               clears the password\n"
        "  vantree link PATH...                 prints one web link per existing item\n"
        "  vantree open [--print] URL           resolves a zep URL and shows the best match;\n"
        "                                       --print writes its path instead\n"
        "  vantree URL-or-PATH...               hands zep URLs and files to the running agent,\n"
        "                                       or handles them here when none runs\n"
        "\n"
        "Options (for every command):\n"
        "  --server-url URL    base URL of the request server (VANTREE_SERVER_URL)\n"
        "  --website-url URL   base address of the web site (VANTREE_WEBSITE_URL)\n"
        "  --webapp-url URL    address of the web application (VANTREE_WEBAPP_URL)\n"
        "  --link-url URL      base address of the link service (VANTREE_LINK_URL)\n"
        "  --log-stderr        copy the log lines to standard error\n"
        "  --help              show this text\n"
        "  --version           show the version\n");
}

int runCommandLine(int argc, char** argv, AgentRunner runner)
{
    QStringList remaining;
    bool headless = false;
    bool logStderr = false;

    for (int index = 1; index < argc; ++index) {
        const QString argument = QString::fromLocal8Bit(argv[index]);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            printTo(stdout, usageText());
            return 0;
        }
        if (argument == QLatin1String("--version")) {
            printTo(stdout, QStringLiteral("vantree %1 (%2)\n")
                                .arg(QLatin1String(VANTREE_VERSION_STRING),
                                     QLatin1String(VANTREE_GIT_COMMIT)));
            return 0;
        }
        if (argument == QLatin1String("--headless")) {
            headless = true;
            continue;
        }
        if (argument == QLatin1String("--log-stderr")) {
            logStderr = true;
            continue;
        }
        bool consumed = false;
        for (const ValueOption& option : valueOptions()) {
            const QString name = QLatin1String(option.name);
            if (argument == name) {
                if (index + 1 >= argc) {
                    printTo(stderr, QStringLiteral("vantree: %1 needs a value\n").arg(name));
                    return 2;
                }
                option.apply(QString::fromLocal8Bit(argv[++index]));
                consumed = true;
                break;
            }
            if (argument.startsWith(name + QLatin1Char('='))) {
                option.apply(argument.mid(name.size() + 1));
                consumed = true;
                break;
            }
        }
        if (!consumed)
            remaining << argument;
    }

    vtlog::install(logStderr);

    CommandContext context{argc, argv, remaining, headless};
    using Subcommand = int (*)(CommandContext&);
    static const std::map<QString, Subcommand> subcommands = {
        {QStringLiteral("status"), runStatusCommand},
        {QStringLiteral("password"), runPasswordCommand},
        {QStringLiteral("link"), runLinkCommand},
        {QStringLiteral("open"), runOpenCommand},
    };
    if (!remaining.isEmpty()) {
        const auto found = subcommands.find(remaining.first());
        if (found != subcommands.end()) {
            context.arguments.removeFirst();
            return found->second(context);
        }
        if (remaining.first().startsWith(QLatin1Char('-'))) {
            printTo(stderr, QStringLiteral("vantree: unknown option %1\n\n%2")
                                .arg(remaining.first(), usageText()));
            return 2;
        }
        return runHandOver(context);
    }

    const QString problem = AgentSettings::serverUrlProblem(AgentSettings::serverUrl());
    if (!problem.isEmpty()) {
        printTo(stderr, QStringLiteral("vantree: %1\n").arg(problem));
        return 2;
    }
    return runner(context);
}
