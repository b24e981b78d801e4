/*
 * Reads the program's addresses from environment variables, falling back to the build's defaults
 * for each one. The lead site is also trimmed of leading blanks and of trailing '/', spaces and
 * tabs.
 */
#include "KvBuildSettings.h"

#include "KvBuildSettingsDefaults.h"

#include <cstdlib>

namespace {
// A variable that is unset, or set to an empty text, counts as absent, so the build default
// applies.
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

std::string LeadSearchSite()
{
    std::string site = FromEnvironment("QUILLMATE_LEAD_SITE", KV_DEFAULT_LEAD_SITE);
    const std::size_t first = site.find_first_not_of(" \t");
    site.erase(0, first == std::string::npos ? site.size() : first);
    while (!site.empty() && (site.back() == '/' || site.back() == ' ' || site.back() == '\t'))
        site.pop_back();
    return site;
}
}  // namespace KvBuildSettings
