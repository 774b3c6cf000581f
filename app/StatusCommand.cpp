// `vantree status [--json]`: this computer's identity, its storage roots and whether an
// access password is set, as text or as one JSON object. It only reads: on a fresh home
// it makes no configuration file, no computer identifier and no storage root.
#include "app/StatusCommand.h"

#include "platform/keychain/ls_Keychain.h"
#include "platform/metadata/index/IndexState.h"
#include "platform/settings/UserDefaults.h"
#include "storage/DropboxClient.h"
#include "storage/vt_FileUtils.h"
#include "storage/vt_SimpleUtils.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

QString readableText(const QJsonObject& status)
{
    const QJsonValue computerId = status.value(QLatin1String("computer_id"));
    QString text =
        QStringLiteral("Computer identifier: %1\nComputer name:       %2\n")
            .arg(computerId.isNull() ? QStringLiteral("not made yet (the agent makes it when it "
                                                      "first runs)")
                                     : computerId.toString(),
                 status.value(QLatin1String("computer_name")).toString());
    const QJsonArray roots = status.value(QLatin1String("storage_roots")).toArray();
    if (roots.isEmpty())
        text += QStringLiteral("Storage roots:       none\n");
    for (qsizetype index = 0; index < roots.size(); ++index)
        text += (index == 0 ? QStringLiteral("Storage roots:       ")
                            : QStringLiteral("                     ")) +
                roots.at(index).toString() + QLatin1Char('\n');
    const QJsonValue passwordSet = status.value(QLatin1String("password_set"));
    text += QStringLiteral("Password:            %1\n")
                .arg(passwordSet.isNull()   ? QStringLiteral("unknown (the store cannot be read)")
                     : passwordSet.toBool() ? QStringLiteral("set")
                                            : QStringLiteral("not set"));
    text += QStringLiteral("Password store:      %1\n")
                .arg(status.value(QLatin1String("password_store")).toString());
    const QString dropbox = status.value(QLatin1String("dropbox_client")).toString();
    text += QStringLiteral("Dropbox client:      %1\n")
                .arg(dropbox == QLatin1String("no folder")
                         ? QStringLiteral("none needed (no Dropbox folder)")
                     : dropbox == QLatin1String("not running")
                         ? QStringLiteral("not running: the web application cannot reach this "
                                          "computer through the Dropbox folder")
                         : dropbox);
    text += mdindex::readableIndexStatus(status.value(QLatin1String("metadata_index")).toObject());
    return text;
}

} // namespace

int runStatusCommand(CommandContext& context)
{
    QCoreApplication application(context.argc, context.argv);
    bool json = false;
    for (const QString& argument : std::as_const(context.arguments)) {
        if (argument == QLatin1String("--json"))
            json = true;
        else if (argument.startsWith(QLatin1Char('-')))
            return usageError(QStringLiteral("status"),
                              QStringLiteral("unknown option %1").arg(argument));
        else
            return usageError(QStringLiteral("status"),
                              QStringLiteral("status takes no arguments: %1").arg(argument));
    }
    UserDefaults::makeReadOnly();

    const QString computerId = vt_FileUtils::storedComputerUUID();
    const ls_Keychain::ReadResult password =
        ls_Keychain::stringForKey(vt_FileUtils::keyForComputerPassword());
    QJsonObject status{
        {QStringLiteral("computer_id"),
         computerId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(computerId)},
        {QStringLiteral("computer_name"), vt_SimpleUtils::computerName()},
        {QStringLiteral("storage_roots"),
         QJsonArray::fromStringList(vt_FileUtils::storageFoldersDropBoxGDriveEtc(false))},
        {QStringLiteral("password_set"), password.failed()
                                             ? QJsonValue(QJsonValue::Null)
                                             : QJsonValue(!password.textOrEmpty().isEmpty())},
        {QStringLiteral("password_store"), ls_Keychain::storeName()},
        {QStringLiteral("metadata_index"), mdindex::indexStatusForDisplay()},
        {QStringLiteral("dropbox_client"),
         dropbox_client::stateWord(dropbox_client::state(vt_FileUtils::dropBoxFolderGETAll(),
                                                         vt_FileUtils::isDropboxRunning()))},
    };
    printText(stdout, json
                          ? QString::fromUtf8(QJsonDocument(status).toJson(QJsonDocument::Indented))
                          : readableText(status));
    if (password.failed()) {
        printText(stderr, QStringLiteral("vantree: the password store cannot be read (run with "
                                         "--log-stderr for the reason)\n"));
        return 1;
    }
    return 0;
}
