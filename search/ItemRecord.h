// The item record: one file or folder of a search or listing result, as the web application
// receives it. Listings of large folders make one record per entry and turn only the
// returned page into JSON, so the record is a plain value rather than a JSON object.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct ItemRecord
{
    QString path;
    QString display;
    // Set when the directory flag could be read; true for folders and packages.
    std::optional<bool> dir;
    // Files only.
    std::optional<qint64> size;
    // Seconds since the Unix epoch (0 when unreadable); absent only in the computer list.
    std::optional<double> modDate;
    // True for a sealed package; absent only in the computer list.
    std::optional<bool> pkg;
    // The computer list's record: an access password is set.
    bool pwordRequired = false;

    // Keys added by polishing; flags are written only when true.
    bool inDb = false;
    bool inUploads = false;
    bool upOk = false;
    QString matchingPath;
    std::optional<QString> extraInfo;
    std::optional<int> previewWidth;
    std::optional<int> previewHeight;

    // The record under the keys the web application reads.
    QJsonObject toJson() const;
};

using ItemRecords = QList<ItemRecord>;
