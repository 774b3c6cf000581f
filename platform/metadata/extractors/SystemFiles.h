// The operating system's own trees, whose items queries mark as system files.
#pragma once

#include <string_view>

namespace extractors {

// True for /usr, /etc, /boot, /bin, /sbin, /lib*, /var, /proc, /sys, /dev, /run and
// everything below them, except the removable volumes mounted below /run/media.
bool isSystemPath(std::string_view path);

} // namespace extractors
