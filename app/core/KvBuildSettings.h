// The addresses the help menu, the about box, stand-alone messages, the lead search and the Fetion clients use: build
// settings whose defaults the environment can override.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KvBuildSettings {
std::string WebAddress();       // QUILLMATE_WEB_ADDRESS: the author's web site
std::string FeedbackMailbox();  // QUILLMATE_FEEDBACK_MAILBOX: where feedback mail goes
std::string FixedSender();      // QUILLMATE_FIXED_SENDER: From of stand-alone messages
// QUILLMATE_LEAD_SITE: scheme and host of the yellow-pages site, such as "http://127.0.0.1:8080", without a
// trailing '/'; empty when none is set.
std::string LeadSearchSite();
// The Fetion service, empty unless set: host[:port] of the navigation and sign-in hosts, and the service domains
// (the setting separates them with ';'; blanks around each are dropped, empty ones left out).
std::string FetionNavigationHost();              // QUILLMATE_FETION_NAVIGATION_HOST
std::string FetionSignInHost();                  // QUILLMATE_FETION_SIGNIN_HOST
std::vector<std::string> FetionServiceDomains(); // QUILLMATE_FETION_DOMAINS
// QUILLMATE_MAIL_CEILING_MB: the largest message a receive downloads and a mail store reads, in bytes (64 MB when
// the setting is not a whole number from 1 to 4096).
std::int64_t MailCeilingBytes();
}  // namespace KvBuildSettings
