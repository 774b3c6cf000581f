// The link commands: web links of items, resolving a zep URL, and the URLs and files the
// desktop passes, handed to the running agent or handled by this process.
#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "links/LinkRequestKeys.h"
#include "links/zep_Schema.h"

#include <QClipboard>
#include <QCoreApplication>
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
    if (context.arguments.isEmpty()) {
        printLine(stderr, QStringLiteral("usage: vantree link PATH..."));
        return 2;
    }
    const QStringList links = linksFor(context.arguments);
    for (const QString& link : links)
        printLine(stdout, link);
    return links.isEmpty() ? 1 : 0;
}

int runOpenCommand(CommandContext& context)
{
    QStringList arguments = context.arguments;
    const bool print = arguments.removeAll(QStringLiteral("--print")) > 0;
    if (arguments.size() != 1 || !zep_Schema::isZepURL(arguments.first())) {
        printLine(stderr, QStringLiteral("usage: vantree open [--print] zep://..."));
        return 2;
    }
    if (print) {
        QCoreApplication application(context.argc, context.argv);
        const QString path = resolve(arguments.first(), {});
        if (path.isEmpty()) {
            printLine(stderr, QStringLiteral("vantree: nothing found"));
            return 1;
        }
        printLine(stdout, path);
        return 0;
    }
    const std::unique_ptr<QGuiApplication> application = makeGuiApplication(context);
    return resolve(arguments.first(), zep_Schema::systemReveal()).isEmpty() ? 1 : 0;
}

int runHandOver(CommandContext& context)
{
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
