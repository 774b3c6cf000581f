// Fixture helpers of the storage tests: the Dropbox client's files and marker files of a
// given age, written below a temporary home folder.
#pragma once

#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QJsonObject>
#include <QString>

namespace storage_fixtures {

// ~/.dropbox/info.json with the given object.
void writeAccountFile(const TempHome& home, const QJsonObject& accounts);
// ~/.dropbox/host.db: a first line, then the path in standard Base64, then a line break.
void writeHostFile(const TempHome& home, const QString& path,
                   const QByteArray& lineBreak = QByteArrayLiteral("\n"));
// <root>/data.vtrdata/sessions_are_here.json dated that many seconds ago.
void writeMarker(const QString& storageRoot, double ageSeconds);
// Sets the modification time of the item to that many seconds ago.
void setModificationAge(const QString& path, double ageSeconds);

} // namespace storage_fixtures
