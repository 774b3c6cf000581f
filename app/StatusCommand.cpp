// `vantree status [--json]`: this computer's identity, its storage roots and whether an
// access password is set, as text or as one JSON object.
#include "app/CommandLine.h"
#include "platform/keychain/ls_Keychain.h"
#include "platform/metadata/index/IndexState.h"
#include "storage/vt_FileUtils.h"
#include "storage/vt_SimpleUtils.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
}

QString readableText(const QJsonObject& status)
{
    QString text = QStringLiteral("Computer identifier: %1\nComputer name:       %2\n")
                       .arg(status.value(QLatin1String("computer_id")).toString(),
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
    text += mdindex::readableIndexStatus(status.value(QLatin1String("metadata_index")).toObject());
    return text;
}

} // namespace

int runStatusCommand(CommandContext& context)
{
    QCoreApplication application(context.argc, context.argv);
    const bool json = context.arguments == QStringList{QStringLiteral("--json")};
    if (!json && !context.arguments.isEmpty()) {
        print(stderr, QStringLiteral("usage: vantree status [--json]\n"));
        return 2;
    }

    const ls_Keychain::ReadResult password =
        ls_Keychain::stringForKey(vt_FileUtils::keyForComputerPassword());
    QJsonObject status{
        {QStringLiteral("computer_id"), vt_FileUtils::getComputerUUID()},
        {QStringLiteral("computer_name"), vt_SimpleUtils::computerName()},
        {QStringLiteral("storage_roots"),
         QJsonArray::fromStringList(vt_FileUtils::storageFoldersDropBoxGDriveEtc())},
        {QStringLiteral("password_set"), password.failed()
                                             ? QJsonValue(QJsonValue::Null)
                                             : QJsonValue(!password.textOrEmpty().isEmpty())},
        {QStringLiteral("password_store"), ls_Keychain::storeName()},
        {QStringLiteral("metadata_index"), mdindex::indexStatusForDisplay()},
    };
    print(stdout, json ? QString::fromUtf8(QJsonDocument(status).toJson(QJsonDocument::Indented))
                       : readableText(status));
    if (password.failed()) {
        print(stderr, QStringLiteral("vantree: the password store cannot be read (run with "
                                     "--log-stderr for the reason)\n"));
        return 1;
    }
    return 0;
}
