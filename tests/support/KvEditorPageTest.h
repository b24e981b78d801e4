// The page of a window's HTML editor in the tests of the windows that hold one: the process it runs in, whether it
// answers, and its process ended as a crash ends it.
#pragma once

#include <QObject>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>

#include "EmbeddedWB.h"
#include "KvTestWaits.h"

namespace kvtest {

// The process of the page the browser shows; 0 before it has one. Found by the page's property, so a test needs no
// engine headers.
inline qint64 PageProcess(TEmbeddedWB* browser)
{
    if (!browser->View())
        return 0;
    for (QObject* child : browser->View()->findChildren<QObject*>())
        if (child->inherits("QWebEnginePage"))
            return child->property("renderProcessPid").toLongLong();
    return 0;
}

inline bool PageAnswers(TEmbeddedWB* browser)
{
    try {
        (void)browser->CallScript("title");
        return true;
    } catch (const EWebScriptError&) {
        return false;
    }
}

// Ends the process of the browser's page and waits until the page answers no more; false (with the failure added)
// when the page shares its process with another browser, which would lose its page too.
inline bool EndPageProcess(TEmbeddedWB* browser, TEmbeddedWB* other = nullptr)
{
    const qint64 pid = PageProcess(browser);
    EXPECT_GT(pid, 0);
    if (other) {
        EXPECT_NE(pid, PageProcess(other)) << "the other browser would lose its page too";
    }
    if (pid <= 0 || (other && pid == PageProcess(other)))
        return false;
    ::kill(pid_t(pid), SIGKILL);
    const bool gone = RunLoopUntil([browser] { return !PageAnswers(browser); });
    EXPECT_TRUE(gone);
    return gone;
}

} // namespace kvtest
