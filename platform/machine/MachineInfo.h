// The machine's identity as the operating system reports it.
//
// VANTREE_MACHINE_ID_FILE and VANTREE_MACHINE_INFO_FILE, when set, name the files read in place
// of the system's machine id and machine-info files (tests and diagnostics).
#pragma once

#include <QString>
#include <optional>

namespace machine_info {

// The machine id (/etc/machine-id, else /var/lib/dbus/machine-id) written as an upper-case
// 8-4-4-4-12 UUID text; nothing when neither file holds a valid id.
std::optional<QString> platformUUID();

// PRETTY_HOSTNAME of /etc/machine-info, else the short host name; "" when neither is set.
QString sharingComputerName();

} // namespace machine_info
