#include "KvBuildSettings.h"

#include "KvBuildSettingsDefaults.h"

#include <cstdlib>

namespace {
std::string FromEnvironment(const char* name, const char* buildDefault)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(buildDefault);
}
}  // namespace

namespace KvBuildSettings {
std::string WebAddress() { return FromEnvironment("QUILLMATE_WEB_ADDRESS", KV_DEFAULT_WEB_ADDRESS); }
std::string FeedbackMailbox() { return FromEnvironment("QUILLMATE_FEEDBACK_MAILBOX", KV_DEFAULT_FEEDBACK_MAILBOX); }
std::string FixedSender() { return FromEnvironment("QUILLMATE_FIXED_SENDER", KV_DEFAULT_FIXED_SENDER); }
}  // namespace KvBuildSettings
