// Readable GoogleTest output for Qt text types: failures print QString values (and the
// elements of QStringList) as UTF-8 text instead of raw bytes.
#pragma once

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
