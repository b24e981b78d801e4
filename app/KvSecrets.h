// Built-in keys, the initial lock password and the Fetion service's addresses: build settings whose defaults the
// environment can override. The keys are never logged or shown, the initial password only in the lock prompt.
#pragma once

#include <string>
#include <vector>

namespace KvSecrets {
std::string DatabaseKey();      // QUILLMATE_DB_KEY
std::string ConfigKey();        // QUILLMATE_CONFIG_KEY
std::string InitialPassword();  // QUILLMATE_INITIAL_PASSWORD
// The Fetion service, empty unless set: host[:port] of the navigation and sign-in hosts, and the service domains
// (the setting separates them with ';'; blanks around each are dropped, empty ones left out).
std::string FetionNavigationHost();              // QUILLMATE_FETION_NAVIGATION_HOST
std::string FetionSignInHost();                  // QUILLMATE_FETION_SIGNIN_HOST
std::vector<std::string> FetionServiceDomains(); // QUILLMATE_FETION_DOMAINS
}  // namespace KvSecrets
