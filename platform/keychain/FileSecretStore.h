// The password store in a JSON file of mode 0600, for machines without a Secret Service.
#pragma once

#include "platform/keychain/SecretStore.h"

#include <memory>

// $XDG_CONFIG_HOME/vantree/secrets.json, a JSON object from account to secret.
std::unique_ptr<SecretStore> makeFileSecretStore();
