#include "platform/machine/MachineInfo.h"

#include <QFile>
#include <QStringList>
#include <cctype>
#include <unistd.h>

namespace {

// The files to read, in order: the override from the environment when set, else the defaults.
QStringList sourceFiles(const char* variable, const QStringList& defaults)
{
    const QString chosen = qEnvironmentVariable(variable);
    return chosen.isEmpty() ? defaults : QStringList{chosen};
}

// A machine id of 32 hexadecimal digits as an upper-case 8-4-4-4-12 UUID text.
std::optional<QString> uuidFromMachineId(const QByteArray& line)
{
    const QByteArray id = line.trimmed();
    if (id.size() != 32)
        return std::nullopt;
    for (const char digit : id) {
        if (!std::isxdigit(static_cast<unsigned char>(digit)))
            return std::nullopt;
    }
    const QString hex = QString::fromLatin1(id).toUpper();
    return QStringList{hex.mid(0, 8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20)}
        .join(u'-');
}

// A value of a shell-style assignment with its quoting removed: single quotes keep their text
// as it stands, double quotes and unquoted text honour backslash escapes.
QString unquoteShellValue(const QString& value)
{
    QString text;
    QChar quote;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar character = value.at(i);
        if (quote == u'\'') {
            if (character == u'\'')
                quote = QChar();
            else
                text += character;
        } else if (character == u'\\' && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            // Inside double quotes a backslash escapes only these; elsewhere it stays.
            if (quote == u'"' && !QStringView(u"\"\\$`").contains(next))
                text += character;
            text += next;
        } else if (quote == u'"') {
            if (character == u'"')
                quote = QChar();
            else
                text += character;
        } else if (character == u'\'' || character == u'"') {
            quote = character;
        } else {
            text += character;
        }
    }
    return text;
}

// PRETTY_HOSTNAME of the machine-info file; "" when it is not set.
QString prettyHostName()
{
    const QStringList files =
        sourceFiles("VANTREE_MACHINE_INFO_FILE", {QStringLiteral("/etc/machine-info")});
    QFile file(files.first());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString name;
    const QString prefix = QStringLiteral("PRETTY_HOSTNAME=");
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString assignment = line.trimmed();
        if (assignment.startsWith(prefix))
            name = unquoteShellValue(assignment.mid(prefix.size())).trimmed();
    }
    return name;
}

// The host name up to its first ".".
QString shortHostName()
{
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return {};
    const QString name = QString::fromUtf8(buffer);
    return name.section(u'.', 0, 0);
}

} // namespace

namespace machine_info {

std::optional<QString> platformUUID()
{
    const QStringList files =
        sourceFiles("VANTREE_MACHINE_ID_FILE", {QStringLiteral("/etc/machine-id"),
                                                QStringLiteral("/var/lib/dbus/machine-id")});
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (auto uuid = uuidFromMachineId(file.readLine(256)))
            return uuid;
    }
    return std::nullopt;
}

QString sharingComputerName()
{
    const QString pretty = prettyHostName();
    return pretty.isEmpty() ? shortHostName() : pretty;
}

} // namespace machine_info
