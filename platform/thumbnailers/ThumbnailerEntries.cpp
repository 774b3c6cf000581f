#include "platform/thumbnailers/ThumbnailerEntries.h"

#include "utils/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>

namespace thumbnailers {

namespace {

constexpr qint64 kMaxEntryFileBytes = 64 * 1024;

// The key=value pairs of one group of a desktop-entry file, values unescaped. Localised keys
// (Key[lang]) and repeated keys after the first are skipped. Nothing when the group is missing or a
// line is neither a comment, a group nor a pair.
std::optional<QHash<QString, QString>> groupValues(const QByteArray& contents,
                                                   const QString& wanted)
{
    QHash<QString, QString> values;
    bool inGroup = false;
    bool found = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return std::nullopt;
            inGroup = !found && line.mid(1, line.size() - 2) == wanted;
            found = found || inGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return std::nullopt;
        const QString key = line.left(equals).trimmed();
        if (!inGroup || key.contains(QLatin1Char('[')) || values.contains(key))
            continue;
        values.insert(key, desktopentry::unescapeValue(line.mid(equals + 1).trimmed()));
    }
    if (!found)
        return std::nullopt;
    return values;
}

// Splits an Exec value into words: blanks separate words outside double quotes; inside
// them a backslash escapes ", `, $ and \. Nothing when a quote is left open.
std::optional<QStringList> execWords(const QString& exec)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype at = 0; at < exec.size(); ++at) {
        const QChar c = exec.at(at);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && at + 1 < exec.size() &&
                       QStringLiteral("\"`$\\").contains(exec.at(at + 1))) {
                word += exec.at(++at);
            } else {
                word += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inWord)
        words << word;
    return words;
}

bool hasOnlyKnownFieldCodes(const QString& word)
{
    for (qsizetype at = word.indexOf(QLatin1Char('%')); at >= 0;
         at = word.indexOf(QLatin1Char('%'), at + 2)) {
        if (at + 1 == word.size() || !QStringLiteral("iosu%").contains(word.at(at + 1)))
            return false;
    }
    return true;
}

// The absolute path of an executable file: a name is looked up in PATH, a path must be
// absolute. Empty when there is none.
QString executablePath(const QString& program)
{
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    const QFileInfo file(program);
    return file.isAbsolute() && file.isFile() && file.isExecutable() ? program : QString();
}

QStringList canonicalTypes(const QString& list)
{
    const QMimeDatabase types;
    QStringList names;
    for (const QString& item : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = item.trimmed();
        const QMimeType type = types.mimeTypeForName(name);
        names << (type.isValid() ? type.name() : name);
    }
    return names;
}

} // namespace

QStringList thumbnailerFolders(const QString& dataHome, const QString& dataDirs,
                               const QString& home)
{
    QStringList bases{dataHome.isEmpty() ? home + QStringLiteral("/.local/share") : dataHome};
    bases << (dataDirs.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : dataDirs)
                 .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList folders;
    for (const QString& base : bases) {
        if (QDir::isAbsolutePath(base))
            folders << QDir::cleanPath(base + QStringLiteral("/thumbnailers"));
    }
    folders.removeDuplicates();
    return folders;
}

QStringList thumbnailerFolders()
{
    return thumbnailerFolders(qEnvironmentVariable("XDG_DATA_HOME"),
                              qEnvironmentVariable("XDG_DATA_DIRS"), QDir::homePath());
}

std::optional<Entry> parseEntry(const QByteArray& contents, const QString& fileName)
{
    const auto values = groupValues(contents, QStringLiteral("Thumbnailer Entry"));
    if (!values)
        return std::nullopt;
    const std::optional<QStringList> words = execWords(values->value(QStringLiteral("Exec")));
    const QStringList mimeTypes = canonicalTypes(values->value(QStringLiteral("MimeType")));
    if (!words || words->isEmpty() || mimeTypes.isEmpty() ||
        !std::all_of(words->begin(), words->end(), hasOnlyKnownFieldCodes))
        return std::nullopt;
    const QString tryExec = values->value(QStringLiteral("TryExec"));
    if (!tryExec.isEmpty() && executablePath(tryExec).isEmpty())
        return std::nullopt;
    const QString program = executablePath(words->first());
    if (program.isEmpty())
        return std::nullopt;
    return Entry{fileName, program, words->mid(1), mimeTypes};
}

QList<Entry> readEntries(const QStringList& folders)
{
    QList<Entry> entries;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        const QStringList names = QDir(folder).entryList({QStringLiteral("*.thumbnailer")},
                                                         QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& name : names) {
            if (seen.contains(name))
                continue;
            seen.insert(name);
            QFile file(folder + QLatin1Char('/') + name);
            if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntryFileBytes)
                continue;
            if (std::optional<Entry> entry = parseEntry(file.read(kMaxEntryFileBytes), name))
                entries << *entry;
        }
    }
    return entries;
}

std::optional<Entry> entryForType(const QList<Entry>& entries, const QMimeType& type)
{
    // Breadth first, so that a nearer parent wins over a farther one.
    const QMimeDatabase types;
    QStringList level{type.name()};
    QSet<QString> visited;
    while (!level.isEmpty()) {
        for (const Entry& entry : entries) {
            for (const QString& name : level) {
                if (entry.mimeTypes.contains(name))
                    return entry;
            }
        }
        QStringList next;
        for (const QString& name : level) {
            visited.insert(name);
            for (const QString& parent : types.mimeTypeForName(name).parentMimeTypes()) {
                if (!visited.contains(parent) && !next.contains(parent))
                    next << parent;
            }
        }
        level = next;
    }
    return std::nullopt;
}

QStringList expandedArguments(const Entry& entry, const Fields& fields)
{
    QStringList arguments;
    for (const QString& word : entry.arguments) {
        QString expanded;
        for (qsizetype at = 0; at < word.size(); ++at) {
            if (word.at(at) != QLatin1Char('%') || at + 1 == word.size()) {
                expanded += word.at(at);
                continue;
            }
            switch (word.at(++at).unicode()) {
            case 'i':
                expanded += fields.input;
                break;
            case 'o':
                expanded += fields.output;
                break;
            case 'u':
                expanded += fields.uri;
                break;
            case 's':
                expanded += QString::number(fields.size);
                break;
            default:
                expanded += word.at(at);
                break; // %%
            }
        }
        arguments << expanded;
    }
    return arguments;
}

} // namespace thumbnailers
