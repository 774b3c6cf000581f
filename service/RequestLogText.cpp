#include "service/RequestLogText.h"

#include <QJsonDocument>

QString requestTextForLog(const QJsonObject& request)
{
    static const char* const kSecretKeys[] = {"pword_hash", "encrypted_request"};
    QJsonObject shown = request;
    for (const char* key : kSecretKeys) {
        const QString name = QLatin1String(key);
        if (shown.contains(name))
            shown.insert(name, QStringLiteral("<redacted>"));
    }
    return QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact));
}
