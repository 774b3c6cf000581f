#include "platform/thumbnailers/DesktopThumbnailers.h"

#include "platform/metadata/extractors/FileReading.h"
#include "platform/thumbnailers/ThumbnailerEntries.h"

#include <QFile>
#include <QMutex>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

namespace thumbnailers {

namespace {

// The installed thumbnailers, read again when a folder appears, goes or changes (a package
// installing or removing one changes its folder).
class Catalogue
{
public:
    QList<Entry> entries()
    {
        const QStringList folders = thumbnailerFolders();
        QList<qint64> stamps;
        for (const QString& folder : folders) {
            struct stat facts = {};
            const bool found = ::stat(QFile::encodeName(folder).constData(), &facts) == 0;
            stamps << (found ? qint64(facts.st_mtim.tv_sec) * 1'000'000'000 + facts.st_mtim.tv_nsec
                             : -1);
        }
        QMutexLocker lock(&m_mutex);
        if (!m_read || folders != m_folders || stamps != m_stamps) {
            m_entries = readEntries(folders);
            m_folders = folders;
            m_stamps = stamps;
            m_read = true;
        }
        return m_entries;
    }

private:
    QMutex m_mutex;
    bool m_read = false;
    QStringList m_folders;
    QList<qint64> m_stamps;
    QList<Entry> m_entries;
};

Catalogue& catalogue()
{
    static Catalogue installed;
    return installed;
}

// The input's name in the sandbox carries the type's usual suffix, for programs that go
// by the name.
QString inputPathFor(const QMimeType& type)
{
    const QString suffix = type.preferredSuffix();
    const bool plain = std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
        return c.isLetterOrNumber() && c.unicode() < 128;
    });
    return QLatin1String(kInputFolder) + QStringLiteral("/file") +
           (suffix.isEmpty() || !plain ? QString() : QLatin1Char('.') + suffix);
}

} // namespace

std::chrono::milliseconds runTimeLimit()
{
    bool ok = false;
    const double seconds = qEnvironmentVariable("VANTREE_THUMBNAILER_TIMEOUT").toDouble(&ok);
    if (ok && seconds > 0 && seconds <= 3600)
        return std::chrono::milliseconds(qint64(seconds * 1000));
    return Limits{}.timeout;
}

std::optional<Result> installedThumbnail(const QString& path, const QMimeType& type, int size)
{
    const std::optional<Entry> entry = entryForType(catalogue().entries(), type);
    if (!entry)
        return std::nullopt;
    const extractors::FileDescriptor file = extractors::openRegularFile(QFile::encodeName(path));
    if (!file.valid())
        return std::nullopt;
    const int descriptor = file.get();
    Fields fields;
    fields.input = inputPathFor(type);
    fields.output = QLatin1String(kOutputFolder) + QStringLiteral("/thumbnail.png");
    fields.uri = QUrl::fromLocalFile(fields.input).toString(QUrl::FullyEncoded);
    fields.size = size;
    const Job job{entry->program, expandedArguments(*entry, fields), descriptor, fields.input,
                  fields.output};
    Limits limits;
    limits.timeout = runTimeLimit();
    return runSandboxed(job, limits);
}

} // namespace thumbnailers
