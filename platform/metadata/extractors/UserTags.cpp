#include "platform/metadata/extractors/UserTags.h"

#include <QString>
#include <cerrno>
#include <sys/xattr.h>

namespace extractors {

namespace {

constexpr char kTagsAttribute[] = "user.xdg.tags";
constexpr ssize_t kMaximumSize = 64 * 1024;

} // namespace

QStringList userTags(const QByteArray& nativePath, bool followLinks)
{
    QByteArray value(1024, Qt::Uninitialized);
    auto read = [&] {
        return followLinks ? ::getxattr(nativePath.constData(), kTagsAttribute, value.data(),
                                        size_t(value.size()))
                           : ::lgetxattr(nativePath.constData(), kTagsAttribute, value.data(),
                                         size_t(value.size()));
    };
    ssize_t length = read();
    if (length < 0 && errno == ERANGE) {
        value.resize(kMaximumSize);
        length = read();
    }
    QStringList tags;
    if (length <= 0)
        return tags;
    value.truncate(length);
    for (const QString& tag : QString::fromUtf8(value).split(QLatin1Char(','))) {
        const QString trimmed = tag.trimmed();
        if (!trimmed.isEmpty())
            tags.append(trimmed);
    }
    return tags;
}

} // namespace extractors
