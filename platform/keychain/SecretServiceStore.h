// The password store in the Secret Service of the session bus.
#pragma once

#include "platform/keychain/SecretStore.h"

#include <memory>

// The items of service "VantreeOSX" in the Secret Service of the session bus.
std::unique_ptr<SecretStore> makeSecretServiceStore();
// True when the session bus named by DBUS_SESSION_BUS_ADDRESS answers for
// org.freedesktop.secrets within a few seconds.
bool secretServiceAnswers();
