// The link commands: web links of items, resolving a zep URL, and the URLs and files the
// desktop passes, handed to the running agent or handled by this process.
#include "app/LinkCommands.h"

#include "app/SingleInstance.h"
#include "links/LinkRequestKeys.h"
#include "links/zep_Schema.h"
#include "utils/AgentSettings.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <cstdio>
#include <memory>

namespace {

void printLine(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// The zep URL an argument stands for: itself when it is one, the same components under
// "zep://" when it is a web link of the link service, else "".
QString zepUrlTextOf(const QString& argument)
{
    if (zep_Schema::isZepURL(argument))
        return argument;
    const QString service = AgentSettings::linkUrl() + QLatin1Char('/');
    if (argument.startsWith(service) && argument.size() > service.size())
        return QStringLiteral("zep://") + argument.mid(service.size());
    return QString();
}

// True when the argument is written as a URL: a scheme of two or more characters and "://"
// or "file:" (one letter before a colon could be a drive in a copied path).
bool looksLikeUrl(const QString& argument)
{
    const QUrl url(argument);
    return url.isValid() && url.scheme().size() > 1 &&
           (argument.contains(QLatin1String("://")) || url.isLocalFile());
}

// The item an argument names: a file URL's path, else the argument as a path.
QString itemPathOf(const QString& argument)
{
    const QUrl url(argument);
    return url.isLocalFile() ? url.toLocalFile() : argument;
}

// The web links of the items, in order; an item that does not exist is reported and skipped.
QStringList linksFor(const QStringList& arguments)
{
    QStringList links;
    for (const QString& argument : arguments) {
        const QUrl link = zep_Schema::zepURLFor(QUrl::fromLocalFile(itemPathOf(argument)));
        if (link.isEmpty())
            printLine(stderr, QStringLiteral("vantree: no item at %1").arg(argument));
        else
            links << link.toString(QUrl::FullyEncoded);
    }
    return links;
}

// True when a window system can be reached: an X11 or Wayland display.
bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// A GUI application for the clipboard and the file manager; on the offscreen platform when
// no display can be reached (a desktop theme plugin would then end the process).
std::unique_ptr<QGuiApplication> makeGuiApplication(CommandContext& context)
{
    if (!hasDisplay()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("QT_QPA_PLATFORMTHEME");
    }
    return std::make_unique<QGuiApplication>(context.argc, context.argv);
}

// Resolves the zep URL here and now: the best hit's path, or "" when nothing matches.
// With a reveal, the hit is shown in the file manager (or "nothing found" logged).
QString resolve(const QString& urlText, const zep_Schema::Reveal& reveal)
{
    const QList<QVariantMap> records =
        zep_Schema::searchForRequest(zep_Schema::parseZepUrl(urlText));
    if (reveal)
        zep_Schema::showResultsToUser(records, reveal);
    return records.isEmpty() ? QString() : records.first().value(zeplink::keys::path).toString();
}

} // namespace

int runLinkCommand(CommandContext& context)
{
    if (context.arguments.isEmpty())
        return usageError(QStringLiteral("link"), QStringLiteral("link needs at least one PATH"));
    const QStringList links = linksFor(context.arguments);
    for (const QString& link : links)
        printLine(stdout, link);
    return links.isEmpty() ? 1 : 0;
}

int runOpenCommand(CommandContext& context)
{
    const QString command = QStringLiteral("open");
    QStringList arguments = context.arguments;
    const bool print = arguments.removeAll(QStringLiteral("--print")) > 0;
    for (const QString& argument : std::as_const(arguments)) {
        if (argument.startsWith(QLatin1Char('-')))
            return usageError(command, QStringLiteral("unknown option %1").arg(argument));
    }
    if (arguments.isEmpty())
        return usageError(command, QStringLiteral("open needs a zep URL or a web link"));
    if (arguments.size() > 1)
        return usageError(command,
                          QStringLiteral("open takes one URL, not %1").arg(arguments.size()));
    const QString urlText = zepUrlTextOf(arguments.first());
    if (urlText.isEmpty())
        return usageError(command, QStringLiteral("%1 is neither a zep URL nor a web link under %2")
                                       .arg(arguments.first(), AgentSettings::linkUrl()));
    if (print) {
        QCoreApplication application(context.argc, context.argv);
        const QString path = resolve(urlText, {});
        if (path.isEmpty()) {
            printLine(stderr, QStringLiteral("vantree: nothing found"));
            return 1;
        }
        printLine(stdout, path);
        return 0;
    }
    const std::unique_ptr<QGuiApplication> application = makeGuiApplication(context);
    return resolve(urlText, zep_Schema::systemReveal()).isEmpty() ? 1 : 0;
}

int runHandOver(CommandContext& context)
{
    // The first word stands where a command would: neither a URL nor an existing item, it
    // is most likely a mistyped command.
    const QString first = context.arguments.first();
    if (!looksLikeUrl(first) && !QFileInfo(itemPathOf(first)).exists() &&
        !QFileInfo(itemPathOf(first)).isSymLink()) {
        printText(stderr, QStringLiteral("vantree: unknown command or no such file: %1\n\n%2")
                              .arg(first, usageText()));
        return 2;
    }
    // Web links of the link service go on as the zep URLs they carry.
    QStringList arguments;
    for (const QString& argument : std::as_const(context.arguments)) {
        const QString urlText = zepUrlTextOf(argument);
        arguments << (urlText.isEmpty() ? argument : urlText);
    }
    context.arguments = arguments;
    if (SingleInstance::handOver(context.arguments))
        return 0;

    // No agent runs: URLs are resolved here, items get their links printed and, with a
    // display, put on the clipboard (which a clipboard manager keeps after this process).
    const std::unique_ptr<QGuiApplication> application = makeGuiApplication(context);
    QStringList items;
    bool handled = false;
    for (const QString& argument : context.arguments) {
        if (zep_Schema::isZepURL(argument))
            handled = !resolve(argument, zep_Schema::systemReveal()).isEmpty() || handled;
        else
            items << argument;
    }
    const QStringList links = linksFor(items);
    for (const QString& link : links)
        printLine(stdout, link);
    if (!links.isEmpty() && hasDisplay())
        QGuiApplication::clipboard()->setText(links.join(QLatin1Char('\n')));
    return handled || !links.isEmpty() ? 0 : 1;
}
