// The rule that picks the application version the agent reports.
#pragma once

#include <QString>

namespace app_version {

// The short version, unless it is empty or 21 characters or longer: then the bundle
// version.
QString chooseVersionString(const QString& shortVersion, const QString& bundleVersion);

} // namespace app_version

namespace storage {

// The short version, or the bundle version when the short one is missing or 21
// characters or longer.
QString getAppVersionString();

} // namespace storage
