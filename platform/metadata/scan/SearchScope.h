// The folders a query scans: the ones it was given, or the platform's default scope (the
// home folder and the mounted volumes other than "/"), without folders that lie inside
// another one of the list, so that no item is visited twice.
#pragma once

#include <QStringList>

namespace scan {

QStringList foldersToScan(const QStringList& scope);

} // namespace scan
