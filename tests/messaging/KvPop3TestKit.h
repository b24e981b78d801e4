// What the POP3 component tests share: a recorder of the component's events and the pumping wait.
#pragma once

#include "KvCoreTest.h"
#include "KvPop3Component.h"
#include "KvTestSupport.h"
#include "Thread.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kvtest {

// One entry per OnCommandReturn call, holding the command, mail number, success flag, return
// string and returned lines as the component passed them.
struct Pop3CommandReturn {
    std::string command;
    int mailNo = 0;
    bool ok = false;
    std::string retstr;
    std::vector<std::string> lines;
};

// Records every event of a component; hooks run inside the handlers, on the main thread.
struct Pop3Recorder {
    // Tags are appended in the order the handlers fire, so a test can assert event order; begin,
    // received and command tags carry the mail number or command text so repeats stay apart.
    std::vector<std::string> order;  // "loged", "begin 2", "received 2", "error", "logout", "command X"
    int logedCount = 0;
    bool logedIn = false;
    std::string logedMsg;
    int logoutCount = 0;
    bool logoutOk = false;
    std::string logoutMsg;
    // Keyed by mail number: a second stream for the same number overwrites the first text while
    // receivedOwn still grows, so the two sizes can differ.
    std::map<int, std::string> received;
    std::vector<bool> receivedOwn;
    std::vector<std::string> errors;
    std::vector<int> begins;
    std::vector<int> percents;
    std::vector<float> rates;
    std::vector<Pop3CommandReturn> commands;
    // Set by Check when any handler runs off the main thread and never cleared, so one stray call
    // marks the whole run.
    bool offMainThread = false;

    std::function<void()> onLoged;
    // Called before the stream text is copied into received.
    std::function<void(int mailNo, std::stringstream& stream)> onReceived;
    std::function<void()> onProgress;
    std::function<void(int mailNo)> onBegin;
    std::function<void()> onError;

    // Replaces all seven handlers; the lambdas capture this, so the recorder must outlive every
    // event the component can still raise. OnLogOut and OnCommandReturn have no test hook.
    void Bind(kv::TKvPop3Component& pop)
    {
        pop.OnLoged = [this](TObject*, bool ok, const std::string& msg) {
            Check();
            ++logedCount;
            logedIn = ok;
            logedMsg = msg;
            order.push_back("loged");
            if (onLoged) onLoged();
        };
        pop.OnLogOut = [this](TObject*, bool ok, const std::string& msg) {
            Check();
            ++logoutCount;
            logoutOk = ok;
            logoutMsg = msg;
            order.push_back("logout");
        };
        pop.OnError = [this](TObject*, const std::string& msg) {
            Check();
            errors.push_back(msg);
            order.push_back("error");
            if (onError) onError();
        };
        pop.OnBeginDownMail = [this](TObject*, int no) {
            Check();
            begins.push_back(no);
            order.push_back("begin " + std::to_string(no));
            if (onBegin) onBegin(no);
        };
        pop.OnProgress = [this](TObject*, float rate, int percent) {
            Check();
            rates.push_back(rate);
            percents.push_back(percent);
            if (onProgress) onProgress();
        };
        pop.OnReciveStreamOk = [this](TObject*, int no, bool own, std::stringstream* stream) {
            Check();
            if (onReceived) onReceived(no, *stream);
            received[no] = stream->str();
            receivedOwn.push_back(own);
            order.push_back("received " + std::to_string(no));
        };
        pop.OnCommandReturn = [this](TObject*, const std::string& command, int no, bool ok, const std::string& ret,
                                     const std::vector<std::string>& lines) {
            Check();
            commands.push_back({command, no, ok, ret, lines});
            order.push_back("command " + command);
        };
    }

    void Check()
    {
        if (!kv::TThread::IsMainThread()) offMainThread = true;
    }
};

// Pumps the main loop until done() holds; false after timeoutMs.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = WaitLimitMs())
{
    return kv::WaitPumping(done, timeoutMs);
}

// Pumps the loop for a while, for things that must not happen.
inline void PumpFor(int ms)
{
    // The predicate never holds, so this always waits the full ms while the loop keeps pumping.
    kv::WaitPumping([] { return false; }, ms);
}

}  // namespace kvtest
