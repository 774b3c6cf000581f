#include "tests/links/LinkFixtures.h"

#include "links/zep_Schema.h"
#include "utils/AgentSettings.h"

#include <QRandomGenerator>
#include <QUrl>
#include <zlib.h>

namespace linktest {

const QString kLinkBase = QStringLiteral("https://links.example.com/l");

LinkBase::LinkBase()
{
    AgentSettings::setLinkUrlOverride(kLinkBase);
}

LinkBase::~LinkBase()
{
    AgentSettings::setLinkUrlOverride(QString());
}

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

QString zlibCrc(const QByteArray& bytes)
{
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()));
    return QStringLiteral("%1").arg(quint32(crc), 8, 16, QLatin1Char('0'));
}

QString linkText(const QString& path)
{
    return zep_Schema::zepURLFor(QUrl::fromLocalFile(path)).toString(QUrl::FullyEncoded);
}

QString zepUrlOf(const QString& path)
{
    const LinkBase base;
    const QString link = linkText(path);
    if (!link.startsWith(kLinkBase + QLatin1Char('/')))
        return QString();
    return QStringLiteral("zep://") + link.mid(kLinkBase.size() + 1);
}

} // namespace linktest
