// Inflating gzip data (RFC 1952) with a limit on what it inflates to: the compressed size
// of a file says little about its inflated one, which can be a thousand times larger.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

class QIODevice;

// The data of the gzip members read from the device to its end (one or more, one after the
// other), inflated. Nothing when they are damaged or cut short, when other bytes follow
// them, or when they would inflate to more than limit bytes: inflating stops there.
std::optional<QByteArray> gunzip(QIODevice& input, qint64 limit);
