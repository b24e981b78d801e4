// The page of a window's HTML editor in the tests of the windows that hold one: the process it runs in, whether it
// answers, and its process ended as a crash ends it.
#pragma once

#include <QObject>
#include <QWidget>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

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

// The state letter of a process, after its name in /proc/<pid>/stat ('T' once it is stopped).
inline char ProcessState(qint64 pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    const std::size_t end = stat.rfind(") ");
    return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '?';
}

// While it lives, until Resume, the process of the browser's page is stopped: the page answers nothing, and takes
// what was sent to it meanwhile once it goes on. Stopped() is false (with the failure added) when the page shares
// its process with the other browser, which would stop too.
class StoppedPage {
public:
    explicit StoppedPage(TEmbeddedWB* browser, TEmbeddedWB* other = nullptr) : pid_(PageProcess(browser))
    {
        EXPECT_GT(pid_, 0);
        if (other) {
            EXPECT_NE(pid_, PageProcess(other)) << "the other browser's page would stop too";
            if (pid_ == PageProcess(other))
                pid_ = 0;
        }
        if (pid_ <= 0 || ::kill(pid_t(pid_), SIGSTOP) != 0 || !WaitUntil([this] { return ProcessState(pid_) == 'T'; }))
            Resume();
    }
    ~StoppedPage() { Resume(); }
    StoppedPage(const StoppedPage&) = delete;
    StoppedPage& operator=(const StoppedPage&) = delete;
    bool Stopped() const { return pid_ > 0; }
    void Resume()
    {
        if (pid_ > 0)
            ::kill(pid_t(pid_), SIGCONT);
        pid_ = 0;
    }

private:
    qint64 pid_;
};

} // namespace kvtest
