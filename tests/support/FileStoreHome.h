// A temporary home whose password store is the secrets file in its configuration folder,
// so tests never reach a keyring of the machine they run on.
#pragma once

#include "tests/support/TempHome.h"

#include <QByteArray>
#include <QtGlobal>

class FileStoreHome : public TempHome
{
public:
    FileStoreHome()
        : m_hadStore(qEnvironmentVariableIsSet("VANTREE_SECRET_STORE")),
          m_savedStore(qgetenv("VANTREE_SECRET_STORE"))
    {
        qputenv("VANTREE_SECRET_STORE", "file");
    }
    ~FileStoreHome()
    {
        if (m_hadStore)
            qputenv("VANTREE_SECRET_STORE", m_savedStore);
        else
            qunsetenv("VANTREE_SECRET_STORE");
    }

    QString secretsFile() const { return file(QStringLiteral(".config/vantree/secrets.json")); }

private:
    bool m_hadStore;
    QByteArray m_savedStore;
};
