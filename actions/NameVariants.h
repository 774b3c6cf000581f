// Numbered variants of a path, for names that must not replace an existing item.
#pragma once

#include <QString>

namespace actions {

// The first of format(1), format(2), ... put between the path and its extension at which
// no item exists: (".../a.txt", " V%1") gives ".../a V1.txt", then ".../a V2.txt".
QString firstFreeNumberedVariant(const QString& path, const QString& format);

} // namespace actions
