/*
 * Reads the program's addresses, the Fetion service settings and the mail size ceiling from
 * environment variables, each falling back to a build default when its variable is unset or empty.
 * Some values are normalized after reading: the lead site is trimmed, the domain list is split and
 * trimmed, and the ceiling is parsed and bounded.
 */
#include "KvBuildSettings.h"

#include "KvBuildSettingsDefaults.h"

#include <charconv>
#include <cstdlib>
#include <sstream>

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

std::string LeadSearchSite()
{
    // " x// " becomes "x": leading blanks are cut, then trailing '/', spaces and tabs are cut one
    // by one.
    std::string site = FromEnvironment("QUILLMATE_LEAD_SITE", KV_DEFAULT_LEAD_SITE);
    const std::size_t first = site.find_first_not_of(" \t");
    site.erase(0, first == std::string::npos ? site.size() : first);
    while (!site.empty() && (site.back() == '/' || site.back() == ' ' || site.back() == '\t'))
        site.pop_back();
    return site;
}

std::string FetionNavigationHost()
{
    return FromEnvironment("QUILLMATE_FETION_NAVIGATION_HOST", KV_DEFAULT_FETION_NAVIGATION_HOST);
}

std::string FetionSignInHost()
{
    return FromEnvironment("QUILLMATE_FETION_SIGNIN_HOST", KV_DEFAULT_FETION_SIGNIN_HOST);
}

std::vector<std::string> FetionServiceDomains()
{
    std::vector<std::string> domains;
    std::istringstream list(FromEnvironment("QUILLMATE_FETION_DOMAINS", KV_DEFAULT_FETION_DOMAINS));
    // Pieces between ';' are trimmed and blank ones skipped: "a; ;b " gives "a" and "b".
    for (std::string domain; std::getline(list, domain, ';');) {
        const auto first = domain.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        domains.push_back(domain.substr(first, domain.find_last_not_of(" \t") - first + 1));
    }
    return domains;
}

std::int64_t MailCeilingBytes()
{
    const std::string text = FromEnvironment("QUILLMATE_MAIL_CEILING_MB", KV_DEFAULT_MAIL_CEILING_MB);
    std::int64_t megabytes = 0;
    // from_chars skips no blanks and accepts no sign, and the end check rejects trailing text. So
    // "10" gives 10, while " 10", "+10", "10MB" and "0" all fall back to 64.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), megabytes);
    if (error != std::errc() || end != text.data() + text.size() || megabytes < 1 || megabytes > 4096) megabytes = 64;
    // The shift by 20 multiplies by 1048576: 10 gives 10485760 bytes, the fallback gives 67108864,
    // and the largest, 4096, gives 4294967296, which fits in int64.
    return megabytes << 20;
}
}  // namespace KvBuildSettings
