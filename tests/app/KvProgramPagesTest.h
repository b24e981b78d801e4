// The pages registered as the program's main registers them, for the tests of the whole set of windows.
#pragma once

#include "KvAppWindowsTest.h"

#include "FrameEmail.h"
#include "FrameFetion.h"
#include "FrameRz.h"
#include "FrameZW.h"
#include "KvCurFuncLibsForms.h"
#include "KvCurFuncLibsMail.h"
#include "KvPageClasses.h"

namespace kvtest {

// Every page class and the compose window registered; no tip of the day; the mail page's first question for an
// account answered with one.
class ProgramPages : public AppWindows {
protected:
    void SetUp() override
    {
        AppWindows::SetUp();
        dm->ProgConfig()->SetShowDayTip(false);
        TKvProgConfig::RunAccountDialog = [](TMailAccountForm& form) {
            form.EmailAddress = "zs@example.com";
            return true;
        };
        RegisterPageClasses();
        RegisterMailPage();
        RegisterWorkLogPage();
        RegisterAccountsPage();
        RegisterFetionPage();
        KvCurFuncLibs::RegisterComposeWindow();
    }
    void TearDown() override
    {
        TKvProgConfig::RunAccountDialog = nullptr;
        KvCurFuncLibs::UnregisterFrameClasses();
        AppWindows::TearDown();
    }
};

} // namespace kvtest
