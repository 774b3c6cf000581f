// Item sizes for the info request and the byte-count text shown beside them.
#pragma once

#include <QString>
#include <QtGlobal>

namespace actions {

// Total size in bytes of the item at path, walking folders for at most maxTime seconds (10
// when 0); outCount and maxReached may be null.
quint64 sizeOfItem(const QString& path, double maxTime, qint64* outCount, bool* maxReached);
// A byte count as text in powers of 1000: "0", "0.5 KB", "12 KB", "1.5 MB", "26 MB",
// "3.2 GB".
QString stringFromByteCount(double byteCount);

} // namespace actions
