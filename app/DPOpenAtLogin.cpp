#include "app/DPOpenAtLogin.h"

#include "utils/DesktopEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString kDesktopEntryGroup = QStringLiteral("[Desktop Entry]");

// What the login item check needs from an autostart entry.
struct AutostartEntry
{
    QString program; // the program of the Exec line, as written (empty: none)
    bool enabled = true;
};

// The first argument of an Exec value: double-quoted with \" \` \$ \\ escapes, or up to the
// first blank; "%%" stands for "%".
QString firstExecArgument(const QString& exec)
{
    QString argument;
    qsizetype i = 0;
    while (i < exec.size() && exec[i].isSpace())
        ++i;
    if (i < exec.size() && exec[i] == QLatin1Char('"')) {
        for (++i; i < exec.size() && exec[i] != QLatin1Char('"'); ++i) {
            if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size())
                ++i;
            argument += exec[i];
        }
    } else {
        for (; i < exec.size() && !exec[i].isSpace(); ++i)
            argument += exec[i];
    }
    return argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// The Exec value that runs the program, quoted where the path needs it.
QString execValueFor(const QString& program)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString quoted = program;
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    if (std::any_of(program.begin(), program.end(), [](QChar c) { return reserved.contains(c); })) {
        QString inner;
        for (QChar c : std::as_const(quoted)) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                inner += QLatin1Char('\\');
            inner += c;
        }
        quoted = QLatin1Char('"') + inner + QLatin1Char('"');
    }
    // The string escapes of the file format come on top of the quoting.
    return quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
        .replace(QStringLiteral("\n"), QStringLiteral("\\n"))
        .replace(QStringLiteral("\t"), QStringLiteral("\\t"));
}

AutostartEntry readEntry(const QString& filePath)
{
    AutostartEntry entry;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == kDesktopEntryGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inMainGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = desktopentry::unescapeValue(line.mid(equals + 1).trimmed());
        if (key == QLatin1String("Exec"))
            entry.program = firstExecArgument(value);
        else if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            entry.enabled = false;
        else if (key == QLatin1String("X-GNOME-Autostart-enabled") &&
                 value == QLatin1String("false"))
            entry.enabled = false;
    }
    return entry;
}

// True when the entry's program lies at or below path, by a plain prefix test on its path
// as written and on the file it resolves to.
bool entryRunsPath(const AutostartEntry& entry, const QString& path)
{
    if (entry.program.isEmpty() || path.isEmpty())
        return false;
    QString program = entry.program;
    if (!QFileInfo(program).isAbsolute())
        program = QStandardPaths::findExecutable(program);
    if (program.isEmpty())
        return false;
    if (program.startsWith(path))
        return true;
    const QString resolved = QFileInfo(program).canonicalFilePath();
    return !resolved.isEmpty() && resolved.startsWith(path);
}

QStringList entryFiles(const QString& folder)
{
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files))
        files << dir.filePath(name);
    return files;
}

} // namespace

bool DPOpenAtLogin::openAtLoginEnabled()
{
    return loginItemExistsWithLoginItemReference(autostartFolder(), applicationPath());
}

void DPOpenAtLogin::toggleLoginItem()
{
    const QString folder = autostartFolder();
    const QString path = applicationPath();
    if (loginItemExistsWithLoginItemReference(folder, path))
        disableLoginItemWithLoginItemsReference(folder, path);
    else
        enableLoginItemWithLoginItemsReference(folder, path);
}

QString DPOpenAtLogin::autostartFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart");
}

namespace {

QString& commandPathOverride()
{
    static QString path;
    return path;
}

} // namespace

QString DPOpenAtLogin::applicationPath()
{
    const QString& path = commandPathOverride();
    return path.isEmpty() ? QCoreApplication::applicationFilePath() : path;
}

void DPOpenAtLogin::setApplicationPath(const QString& path)
{
    commandPathOverride() = path;
}

bool DPOpenAtLogin::isBuildFolderExecutable(const QString& executablePath)
{
    const QDir folder = QFileInfo(executablePath).absoluteDir();
    return QFileInfo::exists(folder.filePath(QStringLiteral("CMakeCache.txt"))) ||
           QFileInfo::exists(folder.filePath(QStringLiteral("../CMakeCache.txt")));
}

bool DPOpenAtLogin::loginItemExistsWithLoginItemReference(const QString& folder,
                                                          const QString& path)
{
    const QStringList files = entryFiles(folder);
    return std::any_of(files.begin(), files.end(), [&path](const QString& file) {
        const AutostartEntry entry = readEntry(file);
        return entry.enabled && entryRunsPath(entry, path);
    });
}

bool DPOpenAtLogin::enableLoginItemWithLoginItemsReference(const QString& folder,
                                                           const QString& path)
{
    if (path.isEmpty() || !QDir().mkpath(folder))
        return false;
    // vantree.desktop, unless a file of that name belongs to something else.
    QString filePath = folder + QStringLiteral("/vantree.desktop");
    for (int number = 2; QFileInfo::exists(filePath) && !entryRunsPath(readEntry(filePath), path);
         ++number)
        filePath = folder + QStringLiteral("/vantree-%1.desktop").arg(number);

    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = kDesktopEntryGroup +
                         QStringLiteral("\n"
                                        "Type=Application\n"
                                        "Name=Vantree\n"
                                        "Comment=Reach this computer's "
                                        "files from the web\n"
                                        "Icon=vantree\n"
                                        "Exec=") +
                         execValueFor(path) +
                         QStringLiteral("\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n");
    file.write(text.toUtf8());
    return file.commit();
}

void DPOpenAtLogin::disableLoginItemWithLoginItemsReference(const QString& folder,
                                                            const QString& path)
{
    for (const QString& file : entryFiles(folder)) {
        if (entryRunsPath(readEntry(file), path))
            QFile::remove(file);
    }
}
