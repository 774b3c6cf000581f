#include "platform/settings/UserDefaults.h"

#include <QDir>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace {

QMutex gMutex;
std::unique_ptr<QSettings> gSettings;
QString gSettingsHome;
QVariantMap gRegistered;
// Read-only: the changes of this process, an invalid value for a removed key.
bool gReadOnly = false;
QVariantMap gChanges;

QString currentConfigFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vantree");
}

// The settings object for the current configuration folder. Reopened when $HOME or
// $XDG_CONFIG_HOME changed, which only tests do. Call with gMutex held.
QSettings& settings()
{
    const QString folder = currentConfigFolder();
    if (!gSettings || gSettingsHome != folder) {
        if (!gReadOnly)
            QDir().mkpath(folder);
        gSettings = std::make_unique<QSettings>(folder + QStringLiteral("/vantree.conf"),
                                                QSettings::IniFormat);
        gSettingsHome = folder;
    }
    return *gSettings;
}

} // namespace

QVariant UserDefaults::value(const QString& key, const QVariant& defaultValue)
{
    QMutexLocker lock(&gMutex);
    QSettings& store = settings();
    if (const auto changed = gChanges.constFind(key); changed != gChanges.constEnd()) {
        if (changed->isValid())
            return *changed;
    } else if (store.contains(key)) {
        return store.value(key);
    }
    return gRegistered.value(key, defaultValue);
}

bool UserDefaults::contains(const QString& key)
{
    QMutexLocker lock(&gMutex);
    if (const auto changed = gChanges.constFind(key); changed != gChanges.constEnd())
        return changed->isValid();
    return settings().contains(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    QMutexLocker lock(&gMutex);
    if (gReadOnly) {
        gChanges.insert(key, value);
        return;
    }
    QSettings& store = settings();
    store.setValue(key, value);
    store.sync();
}

void UserDefaults::remove(const QString& key)
{
    QMutexLocker lock(&gMutex);
    if (gReadOnly) {
        gChanges.insert(key, QVariant());
        return;
    }
    QSettings& store = settings();
    if (!store.contains(key))
        return;
    store.remove(key);
    store.sync();
}

void UserDefaults::makeReadOnly()
{
    QMutexLocker lock(&gMutex);
    gReadOnly = true;
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QMutexLocker lock(&gMutex);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        gRegistered.insert(it.key(), it.value());
}

QString UserDefaults::configFolder()
{
    return currentConfigFolder();
}

QString UserDefaults::filePath()
{
    return currentConfigFolder() + QStringLiteral("/vantree.conf");
}
