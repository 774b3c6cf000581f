#include "actions/NameVariants.h"

#include "platform/fileops/FileOperations.h"
#include "utils/PathRules.h"

namespace actions {

QString firstFreeNumberedVariant(const QString& path, const QString& format)
{
    const QString stem = paths::deletingPathExtension(path);
    const QString extension = paths::pathExtension(path);
    for (qint64 n = 1;; ++n) {
        QString candidate = stem + format.arg(n);
        if (!extension.isEmpty())
            candidate += QLatin1Char('.') + extension;
        if (!fileops::itemExistsAtPath(candidate))
            return candidate;
    }
}

} // namespace actions
