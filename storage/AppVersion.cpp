// The application version: the project's version, or the version with the build's commit
// when the short form is unusable.
#include "storage/AppVersion.h"

#include "BuildInfo.h"

namespace app_version {

QString chooseVersionString(const QString& shortVersion, const QString& bundleVersion)
{
    constexpr qsizetype kMaxShortVersionLength = 20;
    if (shortVersion.isEmpty() || shortVersion.size() > kMaxShortVersionLength)
        return bundleVersion;
    return shortVersion;
}

} // namespace app_version

QString storage::getAppVersionString()
{
    static const QString version = app_version::chooseVersionString(
        QStringLiteral(VANTREE_VERSION_STRING),
        QStringLiteral(VANTREE_VERSION_STRING "+" VANTREE_GIT_COMMIT));
    return version;
}
