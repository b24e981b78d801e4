/*
 * Each getter returns its environment variable when that variable is set and non-empty. Otherwise
 * it returns the build default from KvBuildSecrets.h.
 */
#include "KvSecrets.h"

#include "KvBuildSecrets.h"

#include <cstdlib>

namespace {
std::string FromEnvironment(const char* name, const char* buildDefault)
{
    const char* value = std::getenv(name);
    // An empty variable counts as unset.
    return value && *value ? std::string(value) : std::string(buildDefault);
}
}  // namespace

namespace KvSecrets {
std::string DatabaseKey() { return FromEnvironment("QUILLMATE_DB_KEY", KV_DEFAULT_DB_KEY); }
std::string ConfigKey() { return FromEnvironment("QUILLMATE_CONFIG_KEY", KV_DEFAULT_CONFIG_KEY); }
std::string InitialPassword() { return FromEnvironment("QUILLMATE_INITIAL_PASSWORD", KV_DEFAULT_INITIAL_PASSWORD); }
}  // namespace KvSecrets
