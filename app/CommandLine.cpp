#include "app/CommandLine.h"

#include "BuildInfo.h"
#include "app/LinkCommands.h"
#include "app/PasswordCommand.h"
#include "app/StatusCommand.h"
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

// A subcommand: its entry and the text of `vantree NAME --help`.
struct Subcommand
{
    int (*run)(CommandContext&);
    const char* help;
    // The help goes on to explain zep URLs: the command makes or takes them.
    bool aboutZepUrls = false;
};

// What a zep URL is, for the help of the commands that make and take one.
const char kZepUrlHelp[] =
    "A zep URL describes an item so that it can be found again on a computer running\n"
    "Vantree, whatever folder it has moved to:\n"
    "  zep://p/SIZE/CRC32/ANCESTOR/.../NAME    a file: its size in bytes, the CRC-32 of its\n"
    "                                          contents, up to three ancestor folders, its name\n"
    "  zep://f/COUNT/FOLDER/ANCESTOR/.../NAME  a folder: the number of its entries\n"
    "Components are percent-encoded. The web link of an item is the same components under\n"
    "the link service's address (--link-url, now %1):\n"
    "  %1/p/SIZE/CRC32/ANCESTOR/.../NAME\n";

const std::map<QString, Subcommand>& subcommands()
{
    static const std::map<QString, Subcommand> table = {
        {QStringLiteral("status"),
         {runStatusCommand,
          "usage: vantree status [--json]\n"
          "Shows this computer's identifier and name, the storage roots, whether a password\n"
          "is set and in which store, and the metadata index. Reads only: nothing is written.\n"}},
        {QStringLiteral("password"),
         {runPasswordCommand,
          "usage: vantree password set --stdin | vantree password clear\n"
          "set --stdin reads the password from one line of standard input (an empty line\n"
          "clears it; end of input without a line is an error and changes nothing); clear\n"
          "removes it. The computer info files of every storage root are rewritten.\n"}},
        {QStringLiteral("link"),
         {runLinkCommand,
          "usage: vantree link PATH...\n"
          "Prints the web link of every existing item, one a line, in order (exit 1 when no\n"
          "item exists). Opened in a browser, the link service hands the zep URL to Vantree.\n",
          true}},
        {QStringLiteral("open"),
         {runOpenCommand,
          "usage: vantree open [--print] URL\n"
          "Finds the item that best matches URL on this computer and shows it in the file\n"
          "manager; --print writes its path instead (exit 1 when nothing matches). URL is a\n"
          "zep URL or the web link that `vantree link` prints.\n",
          true}},
    };
    return table;
}

} // namespace

void printText(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QString subcommandHelp(const QString& name)
{
    const auto found = subcommands().find(name);
    if (found == subcommands().end())
        return QString();
    QString help = QString::fromUtf8(found->second.help);
    if (found->second.aboutZepUrls)
        help += QLatin1Char('\n') + QString::fromLatin1(kZepUrlHelp).arg(AgentSettings::linkUrl());
    return help;
}

int usageError(const QString& subcommand, const QString& problem)
{
    const QString usage = subcommandHelp(subcommand).section(QLatin1Char('\n'), 0, 0);
    printText(stderr, QStringLiteral("vantree: %1\n%2\n").arg(problem, usage));
    return 2;
}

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
        "  vantree open [--print] URL           finds the item a zep URL or web link describes\n"
        "                                       and shows it; --print writes its path instead\n"
        "  vantree URL-or-PATH...               hands zep URLs and files to the running agent,\n"
        "                                       or handles them here when none runs\n"
        "  vantree help [COMMAND]               this text, or the help of a command\n"
        "\n"
        "Options (for every command):\n"
        "  --server-url URL    base URL of the request server (VANTREE_SERVER_URL)\n"
        "  --website-url URL   base address of the web site (VANTREE_WEBSITE_URL)\n"
        "  --webapp-url URL    address of the web application (VANTREE_WEBAPP_URL)\n"
        "  --link-url URL      base address of the link service (VANTREE_LINK_URL)\n"
        "  --log-stderr        copy the log lines to standard error\n"
        "  --help              show this text (after a command: that command's help)\n"
        "  --version           show the version\n"
        "\n"
        "A zep URL (zep://p/... for a file, zep://f/... for a folder) describes an item by its\n"
        "size or entry count, its checksum, its ancestor folders and its name; see\n"
        "`vantree help open`.\n");
}

int runCommandLine(int argc, char** argv, AgentRunner runner)
{
    QStringList remaining;
    bool help = false;
    bool headless = false;
    bool logStderr = false;

    for (int index = 1; index < argc; ++index) {
        const QString argument = QString::fromLocal8Bit(argv[index]);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
            continue;
        }
        if (argument == QLatin1String("--version")) {
            printText(stdout, QStringLiteral("vantree %1 (%2)\n")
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
                    printText(stderr, QStringLiteral("vantree: %1 needs a value\n").arg(name));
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

    // `vantree help [COMMAND]` and `--help` anywhere: the help of the command named first.
    if (!remaining.isEmpty() && remaining.first() == QLatin1String("help")) {
        help = true;
        remaining.removeFirst();
    }
    if (help) {
        const QString command = subcommandHelp(remaining.value(0));
        printText(stdout, command.isEmpty() ? usageText() : command);
        return 0;
    }

    vtlog::install(logStderr);

    // Every command refuses the addresses the agent would refuse at start.
    const QString problem = AgentSettings::serverUrlProblem(AgentSettings::serverUrl());
    if (!problem.isEmpty()) {
        printText(stderr, QStringLiteral("vantree: %1\n").arg(problem));
        return 2;
    }

    CommandContext context{argc, argv, remaining, headless};
    if (remaining.isEmpty())
        return runner(context);
    const auto found = subcommands().find(remaining.first());
    if (found != subcommands().end()) {
        context.arguments.removeFirst();
        return found->second.run(context);
    }
    if (remaining.first().startsWith(QLatin1Char('-'))) {
        printText(
            stderr,
            QStringLiteral("vantree: unknown option %1\n\n%2").arg(remaining.first(), usageText()));
        return 2;
    }
    return runHandOver(context);
}
