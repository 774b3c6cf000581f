// Gzip data made with zlib for the tests that read compressed files.
#pragma once

#include <QByteArray>

// The data as one gzip member at the default level.
QByteArray gzipped(const QByteArray& data);
