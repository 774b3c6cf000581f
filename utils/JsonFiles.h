// The payload envelope, JSON files written atomically and read with a size cap, and JSON
// dates.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace jsonfiles {

// The payload envelope: compact JSON, one zlib stream (level 6, window 15), URL-safe
// Base64. Nothing when the value is undefined or cannot be written as JSON.
std::optional<QString> base64URLSafeZlibJSON(const QJsonValue& value);
// The indented JSON text of an object or array as UTF-8 bytes.
QByteArray JSONDataFromObj(const QJsonValue& value);
// Writes the indented JSON text atomically (temporary file in the same folder, then
// rename). Failures are not reported.
void writeJsonFile(const QJsonValue& value, const QString& fullPath);
// The JSON object in the file; an empty object for a missing, unreadable or non-object
// file (the last logged), and for one that is no regular file or larger than 1 MB.
QJsonObject readJsonFileMutableDictionary(const QString& path);
// A point in time as a JSON date: seconds since the Unix epoch, fraction kept.
double JSONDate(const QDateTime& moment);
// A JSON date (a number or a numeric text) as seconds since the epoch; 0 otherwise.
double dateFromJSON(const QJsonValue& value);

} // namespace jsonfiles
