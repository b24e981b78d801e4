/*
 * Reads the keys, the initial password and the Fetion addresses from environment variables, each
 * falling back to a build default when its variable is unset or empty.
 */
#include "KvSecrets.h"

#include "KvBuildSecrets.h"

#include <cstdlib>
#include <sstream>

namespace {
// An empty value counts as unset, so the build default applies.
std::string FromEnvironment(const char* name, const char* buildDefault)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(buildDefault);
}
}  // namespace

namespace KvSecrets {
std::string DatabaseKey() { return FromEnvironment("QUILLMATE_DB_KEY", KV_DEFAULT_DB_KEY); }
std::string ConfigKey() { return FromEnvironment("QUILLMATE_CONFIG_KEY", KV_DEFAULT_CONFIG_KEY); }
std::string InitialPassword() { return FromEnvironment("QUILLMATE_INITIAL_PASSWORD", KV_DEFAULT_INITIAL_PASSWORD); }

std::string FetionNavigationHost()
{
    return FromEnvironment("QUILLMATE_FETION_NAVIGATION_HOST", KV_DEFAULT_FETION_NAVIGATION_HOST);
}

std::string FetionSignInHost() { return FromEnvironment("QUILLMATE_FETION_SIGNIN_HOST", KV_DEFAULT_FETION_SIGNIN_HOST); }

// The setting is split on ';' and each piece has its spaces and tabs trimmed at both ends. Blank
// pieces are skipped, so " x ; ;y" gives "x" and "y", and an empty setting gives an empty list.
std::vector<std::string> FetionServiceDomains()
{
    std::vector<std::string> domains;
    std::istringstream list(FromEnvironment("QUILLMATE_FETION_DOMAINS", KV_DEFAULT_FETION_DOMAINS));
    for (std::string domain; std::getline(list, domain, ';');) {
        const auto first = domain.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        domains.push_back(domain.substr(first, domain.find_last_not_of(" \t") - first + 1));
    }
    return domains;
}
}  // namespace KvSecrets
