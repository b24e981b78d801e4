// The addresses the help menu, the about box, stand-alone messages and the lead search use: build settings whose
// defaults the environment can override.
#pragma once

#include <string>

namespace KvBuildSettings {
std::string WebAddress();       // QUILLMATE_WEB_ADDRESS: the author's web site
std::string FeedbackMailbox();  // QUILLMATE_FEEDBACK_MAILBOX: where feedback mail goes
std::string FixedSender();      // QUILLMATE_FIXED_SENDER: From of stand-alone messages
// QUILLMATE_LEAD_SITE: scheme and host of the yellow-pages site, such as "http://127.0.0.1:8080", without a
// trailing '/'; empty when none is set.
std::string LeadSearchSite();
}  // namespace KvBuildSettings
