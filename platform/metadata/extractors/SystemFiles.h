// The operating system's own trees, whose items queries mark as system files.
#pragma once

#include <string_view>

namespace extractors {

// True for /usr, /etc, /boot, /bin, /sbin, /lib*, /var, /proc, /sys, /dev, /run and
// everything below them, except the removable volumes mounted below /run/media.
bool isSystemPath(std::string_view path);

// The one folder of the user's inside a system tree: removable volumes are mounted below it.
// A walk that leaves out /run still enters it, so that what it finds there is searchable.
inline constexpr std::string_view kRemovableMediaFolder = "/run/media";

} // namespace extractors
