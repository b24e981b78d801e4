// TSendThread: one send of the compose window on a thread of its own. It logs in when the window holds no open
// connection (or the one it holds was closed by the server meanwhile), then sends the sender, every To and CC
// address and the data, and looks at its abort event between the steps. No QUIT: the connection stays open for the
// window's next send.
//
// Use (main thread):
//   auto* t = new TSendThread(client, logedIn, std::move(job), "Smtp" + name + EventTimeStamp() + "Abort");
//   t->OnStepStatus = [&](const std::string& text) { /* main thread: a failed step or a refused recipient */ };
//   t->OnTerminate = [&](kv::TThread*) { /* main thread: Succeeded(), Aborted() */ };
//   t->SetFreeOnTerminate(true);
//   t->Start();
//   ... to abort: t->AbortEvent().SetEvent(); client.Abort(); client.Sock().CloseSocket();
//
// The client and the logged-in flag belong to the window, which outlives the thread (it waits for it when it
// closes mid-send); while the thread runs, the main thread touches the client only to abort.
#pragma once

#include "Event.h"
#include "KvSmtpSend.h"
#include "Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TKvMailConfig;

// The account's sending settings on the client (none: empty ones): server, port, user and password; the SSL flag's
// TLS from the first byte, and without it STARTTLS whenever the server offers it. Either way the certificate is
// verified before any credential goes out.
void SetSmtpAccount(kv::TKvSmtpSend& client, const TKvMailConfig* account);

struct TSendJob {
    std::vector<std::string> To, CC;  // the recipient check's lists
    std::vector<std::string> Lines;   // the built message
    std::int64_t Size = 0;            // its size in bytes, for SIZE
};

class TSendThread : public kv::TThread {
public:
    // The abort wait between the steps.
    static constexpr int kAbortPollMs = 10;

    // Created suspended.
    TSendThread(kv::TKvSmtpSend& client, std::shared_ptr<std::atomic<bool>> logedIn, TSendJob job,
                const std::string& abortEventName);
    ~TSendThread() override;

    kv::TEvent& AbortEvent() { return abortEvent_; }

    // On the main thread, while the thread waits: the text for the progress dialog's state line when a step failed
    // ("错误信息：" + the server's line) or a recipient was refused ("收件人被拒绝：" + address + " " + line).
    std::function<void(const std::string& text)> OnStepStatus;

    // What the send came to; read once the thread has ended (in OnTerminate).
    bool Succeeded() const { return succeeded_; }
    bool Aborted() const { return aborted_; }
    int ResultCode() const { return resultCode_; }
    const std::string& ResultString() const { return resultString_; }
    // The recipients the server accepted, in the order sent.
    const std::vector<std::string>& Accepted() const { return accepted_; }

protected:
    void Execute() override;

private:
    bool AbortRequested();
    bool LogIn();
    bool SendRecipients();
    void TakeResult();
    void ReportFailure(const std::string& text);
    void EndAborted();

    kv::TKvSmtpSend& client_;
    std::shared_ptr<std::atomic<bool>> logedIn_;
    TSendJob job_;
    kv::TEvent abortEvent_;
    bool succeeded_ = false;
    bool aborted_ = false;
    int resultCode_ = 0;
    std::string resultString_;
    std::vector<std::string> accepted_;
};
