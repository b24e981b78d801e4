// The yellow-pages site the lead search asks: a build setting whose default the environment can override.
#pragma once

#include <string>

namespace KvLeadSite {
// Scheme and host, such as "http://127.0.0.1:8080", without a trailing '/'; empty when none is set.
std::string SearchSite();  // QUILLMATE_LEAD_SITE
// The search page on that site; empty when no site is set.
std::string SearchPage();
}  // namespace KvLeadSite
