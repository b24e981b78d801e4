/*
 * Reads the lead search site from the environment or the build default, and derives the search
 * page from it.
 */
#include "KvLeadSite.h"

#include "KvLeadSiteDefault.h"

#include <cstdlib>

namespace KvLeadSite {

// Leading blanks and every trailing '/', space or tab are cut: "  x// " becomes "x", and a text of
// blanks only becomes empty.
std::string SearchSite()
{
    const char* value = std::getenv("QUILLMATE_LEAD_SITE");
    std::string site = value && *value ? std::string(value) : std::string(KV_DEFAULT_LEAD_SITE);
    const std::size_t first = site.find_first_not_of(" \t");
    site.erase(0, first == std::string::npos ? site.size() : first);
    while (!site.empty() && (site.back() == '/' || site.back() == ' ' || site.back() == '\t'))
        site.pop_back();
    return site;
}

// No site gives an empty page, never a bare "/search.asp".
std::string SearchPage()
{
    const std::string site = SearchSite();
    return site.empty() ? site : site + "/search.asp";
}

}  // namespace KvLeadSite
