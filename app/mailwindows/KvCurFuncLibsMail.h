// The common routines' part in the mail windows: the compose window as the pages' opener of mail to write.
#pragma once

namespace KvCurFuncLibs {

// Registers the compose window as the opener (RegisterComposeOpener) of the pages and the help menu.
void RegisterComposeWindow();

}  // namespace KvCurFuncLibs
