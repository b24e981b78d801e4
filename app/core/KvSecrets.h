// Built-in keys and the initial lock password: build settings whose defaults the environment can override.
// They are never logged or shown, except the initial password in the lock prompt.
#pragma once

#include <string>

namespace KvSecrets {
std::string DatabaseKey();      // QUILLMATE_DB_KEY
std::string ConfigKey();        // QUILLMATE_CONFIG_KEY
std::string InitialPassword();  // QUILLMATE_INITIAL_PASSWORD
}  // namespace KvSecrets
