#include "KvSendThread.h"

#include "KvConfig.h"
#include "KvTextRoutines.h"

#include <QScopeGuard>

using kv::TKvSmtpSend;

TSendThread::TSendThread(TKvSmtpSend& client, std::shared_ptr<std::atomic<bool>> logedIn, TSendJob job,
                         const std::string& abortEventName)
    : client_(client), logedIn_(std::move(logedIn)), job_(std::move(job)), abortEvent_(abortEventName)
{
}

TSendThread::~TSendThread()
{
    WaitFor();
}

void TSendThread::Execute()
{
    // The message goes with the send, whatever its end.
    const auto dropMessage = qScopeGuard([this] { std::vector<std::string>().swap(job_.Lines); });

    if (!LogIn()) return;
    if (AbortRequested()) return EndAborted();

    const bool from = client_.MailFrom(client_.UserName(), job_.Size);
    TakeResult();
    if (!from) return ReportFailure("错误信息：" + resultString_);

    if (!SendRecipients()) return;
    if (AbortRequested()) return EndAborted();

    const bool data = client_.MailData(job_.Lines);
    TakeResult();
    if (!data) {
        if (AbortRequested()) return EndAborted();
        return ReportFailure("错误信息：" + resultString_);
    }
    succeeded_ = true;
}

bool TSendThread::AbortRequested()
{
    if (aborted_) return true;
    return abortEvent_.WaitFor(kAbortPollMs);
}

void TSendThread::EndAborted()
{
    abortEvent_.ResetEvent();
    aborted_ = true;
    succeeded_ = false;
}

bool TSendThread::LogIn()
{
    if (logedIn_->load()) {
        // A kept connection that the server closed meanwhile (or spoke on unasked) is no use: log in afresh.
        if (client_.Sock().IdleOpen()) return true;
        client_.Sock().CloseSocket();
        logedIn_->store(false);
    }
    const bool ok = client_.Login();
    logedIn_->store(ok);
    TakeResult();
    if (ok) return true;
    if (AbortRequested()) {
        EndAborted();
        return false;
    }
    ReportFailure("错误信息：" + resultString_);
    return false;
}

bool TSendThread::SendRecipients()
{
    for (const std::vector<std::string>* list : {&job_.To, &job_.CC}) {
        for (const std::string& entry : *list) {
            if (AbortRequested()) {
                EndAborted();
                return false;
            }
            const std::string address(kv::TrimBlanks(entry));
            if (address.empty()) continue;
            if (client_.MailTo(address)) {
                accepted_.push_back(address);
                continue;
            }
            TakeResult();
            if (!client_.Sock().IsOpen()) {
                ReportFailure("错误信息：" + resultString_);
                return false;
            }
            // One refused recipient does not stop the others; the user is told which.
            const std::string refused = "收件人被拒绝：" + address + " " + resultString_;
            kv::TThread::Synchronize([&] {
                if (OnStepStatus) OnStepStatus(refused);
            });
        }
    }
    // With nobody to deliver to, DATA is not sent: the send failed, and the last refusal stays on show.
    return !accepted_.empty();
}

void TSendThread::TakeResult()
{
    resultCode_ = client_.ResultCode();
    resultString_ = client_.ResultString();
    // No reply at all (no connection, a refused certificate): the socket says why.
    if (resultString_.empty()) resultString_ = client_.Sock().LastErrorDesc();
}

void TSendThread::ReportFailure(const std::string& text)
{
    succeeded_ = false;
    // A connection that failed a step is not kept: the next send logs in afresh (with settings mended meanwhile).
    client_.Sock().CloseSocket();
    logedIn_->store(false);
    kv::TThread::Synchronize([&] {
        if (OnStepStatus) OnStepStatus(text);
    });
}

void SetSmtpAccount(kv::TKvSmtpSend& client, const TKvMailConfig* account)
{
    client.SetTargetHost(account ? account->SMTPServer() : std::string());
    client.SetTargetPort(std::to_string(account ? account->SMTPPort() : 25));
    client.SetUserName(account ? account->EmailAddress() : std::string());
    client.SetPassword(account ? account->PWD() : std::string());
    client.SetFullSSL(account && account->SMTPSSL());
    client.SetAutoTLS(true);
}
