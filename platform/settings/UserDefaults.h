// The user defaults: a QSettings file at $XDG_CONFIG_HOME/vantree/vantree.conf
// (~/.config/vantree/ by default), behind one process-wide lock so any thread may use it.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

class UserDefaults
{
public:
    // The stored value, else the registered default, else defaultValue.
    static QVariant value(const QString& key, const QVariant& defaultValue = QVariant());
    static bool contains(const QString& key);
    static void setValue(const QString& key, const QVariant& value);
    static void remove(const QString& key);
    // Defaults answered for keys that hold no stored value; never written to the file.
    static void registerDefaults(const QVariantMap& defaults);
    // From now on this process writes nothing: changes are kept in memory, over what the
    // file holds, and neither the file nor its folder is created. For commands that only
    // report.
    static void makeReadOnly();
    // The agent's configuration folder ($XDG_CONFIG_HOME/vantree).
    static QString configFolder();
    // The settings file in use.
    static QString filePath();
};
