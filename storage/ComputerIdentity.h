// The computer identity: the platform UUID, the computer identifier and the password
// account named after it, secure random identifiers and the computer name.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace storage {

// The machine's hardware UUID, or the computer name when it cannot be read; kept for the
// rest of the process once obtained.
QString getPlatformUUID();
// "ComputerUUID_" + platform UUID: the user-defaults key of the computer identifier.
QString prefsKeyForComputerID();
// "computer_password_" + platform UUID: the password store's account of the password.
QString keyForComputerPassword();
// The computer identifier, made and stored on first use.
QString getComputerUUID();
// The stored computer identifier, or "" before the first use made one.
QString storedComputerUUID();
// A new identifier: 24 secure random bytes in URL-safe Base64 (32 characters).
QString randomURLSafeString();
// That many bytes from the secure random source, or nothing when it fails.
std::optional<QByteArray> randomDataOfLength(int count);
// A new UUID in its standard upper-case 8-4-4-4-12 form.
QString UUIDString();
// The computer's name; "Your Mac" when it is empty or unreadable.
QString computerName();

} // namespace storage
