// A temporary home folder with a Dropbox folder (~/Dropbox) holding a storage root
// (Apps/vantree with its marker file), as the storage discovery finds it.
#pragma once

#include "tests/support/TempHome.h"

#include <QDateTime>
#include <QDir>

class CloudHome : public TempHome
{
public:
    CloudHome()
    {
        makeFolder(QStringLiteral("Dropbox/Apps/vantree/data.vtrdata/sessions"));
        writeFile(QStringLiteral("Dropbox/Apps/vantree/data.vtrdata/sessions_are_here.json"),
                  QByteArrayLiteral("{\"date\": ") +
                      QByteArray::number(QDateTime::currentSecsSinceEpoch()) + "}");
    }

    QString dropbox() const { return file(QStringLiteral("Dropbox")); }
    QString storageRoot() const { return file(QStringLiteral("Dropbox/Apps/vantree")); }
    QString uploads() const { return storageRoot() + QStringLiteral("/uploads"); }
};
