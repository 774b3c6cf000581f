// The info request: the item's name, total size and, for a folder, how many items it holds.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class QUrl;

namespace actions {

// Writes the info lines into the request.
void handleItemInfoRequest(QJsonObject& request);
// The lines "File", "Size" and, for a folder, "Number of Files", each {name, value}.
QJsonArray infos(const QUrl& fileUrl);
// Appends the line {name, value} when both texts are non-empty.
void addItemLine(const QString& name, const QString& value, QJsonArray& into);

} // namespace actions
