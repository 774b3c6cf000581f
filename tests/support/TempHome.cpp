#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char* const kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                  "XDG_CONFIG_DIRS"};

} // namespace

TempHome::TempHome()
{
    m_path = QDir(m_dir.path()).canonicalPath();
    for (const char* name : kVariables) {
        if (qEnvironmentVariableIsSet(name))
            m_saved[name] = qgetenv(name);
    }
    qputenv("HOME", QFile::encodeName(m_path));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_path + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_path + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_path + QStringLiteral("/.cache")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_path + QStringLiteral("/.xdg-config-dirs")));
}

TempHome::~TempHome()
{
    for (const char* name : kVariables) {
        const auto saved = m_saved.find(name);
        if (saved != m_saved.end())
            qputenv(name, saved->second);
        else
            qunsetenv(name);
    }
}

QString TempHome::file(const QString& relative) const
{
    return m_path + QLatin1Char('/') + relative;
}

QString TempHome::makeFolder(const QString& relative) const
{
    const QString folder = file(relative);
    QDir().mkpath(folder);
    return folder;
}

QString TempHome::writeFile(const QString& relative, const QByteArray& contents) const
{
    const QString path = file(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(contents);
    return path;
}
