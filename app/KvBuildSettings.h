// The addresses the help menu, the about box and stand-alone messages use: build settings whose defaults the
// environment can override.
#pragma once

#include <string>

namespace KvBuildSettings {
std::string WebAddress();       // QUILLMATE_WEB_ADDRESS: the author's web site
std::string FeedbackMailbox();  // QUILLMATE_FEEDBACK_MAILBOX: where feedback mail goes
std::string FixedSender();      // QUILLMATE_FIXED_SENDER: From of stand-alone messages
}  // namespace KvBuildSettings
