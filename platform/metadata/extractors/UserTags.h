// The user's tags on a file: the freedesktop extended attribute user.xdg.tags, a
// comma-separated list.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace extractors {

// The tags, trimmed, empty ones dropped; empty when the attribute is missing.
QStringList userTags(const QByteArray& nativePath, bool followLinks);

} // namespace extractors
