// A receive through the progress dialog from a local Dovecot: 2,000 messages of 20 KB, each listed by UIDL,
// downloaded with its progress shown (over STLS, which Dovecot offers), parsed, stored as ".eml" with its index
// record and UIDL line. Every iteration starts from an empty mail folder, so every message is new.
#include "KvConfig.h"
#include "KvDovecotServer.h"
#include "KvFrmGetMails.h"
#include "KvTestApplication.h"
#include "KvMailStore.h"
#include "KvSpeedButton.h"
#include "Forms.h"
#include "Event.h"
#include "Thread.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>
#include <pugixml.hpp>

namespace {

constexpr int kMessages = 2000;
constexpr std::size_t kMessageBytes = 20 * 1024;

// A 20 KB business mail: a short HTML letter and an attached file filling the rest, in Base64 lines of 76.
std::string MakeMessage(int n)
{
    std::string m = "From: sender@example.org\r\nTo: alice@example.org\r\nSubject: order " + std::to_string(n) +
                    "\r\nDate: Tue, 05 Mar 2024 14:07:09 +0800\r\nMIME-Version: 1.0\r\n"
                    "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
                    "--m\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>Dear customer,</p>"
                    "<p>please find order " + std::to_string(n) + " attached.</p></body></html>\r\n"
                    "--m\r\nContent-Type: application/pdf; name=\"order" + std::to_string(n) +
                    ".pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    const std::string line = std::string(76, 'Q') + "\r\n";
    const std::string end = "--m--\r\n";
    while (m.size() + line.size() + end.size() <= kMessageBytes) m += line;
    m += std::string(kMessageBytes - m.size() - end.size() - 2, 'A') + "\r\n";
    return m + end;
}

kvtest::DovecotTestServer& Server()
{
    static std::unique_ptr<kvtest::DovecotTestServer> server = [] {
        auto s = std::make_unique<kvtest::DovecotTestServer>();
        s->AddUser("alice", "secret-1");
        for (int n = 1; n <= kMessages; ++n) s->AddMessage("alice", MakeMessage(n));
        return s;
    }();
    return *server;
}

void BM_ReceiveThroughTheDialog(benchmark::State& state)
{
    auto& server = Server();
    // Dovecot offers STLS, which the receive takes: its certificate is the test CA's.
    setenv("SSL_CERT_FILE", kvtest::SharedTestCertificates().caFile.c_str(), 1);
    pugi::xml_document settings;
    TKvMailConfig account(settings.append_child("MailConfigNode"));
    account.SetEmailAddress("alice");
    account.SetPWD("secret-1");
    account.SetPop3Server("127.0.0.1");
    account.SetPop3Port(server.Port());
    std::int64_t bytes = 0;
    std::vector<std::unique_ptr<kvtest::TempDir>> folders;  // removed after the timed loop
    for (auto _ : state) {
        state.PauseTiming();
        folders.push_back(std::make_unique<kvtest::TempDir>());
        const std::string mail = folders.back()->File("Mails");
        setenv("XDG_CACHE_HOME", folders.back()->File("cache").c_str(), 1);
        state.ResumeTiming();
        QPointer<TFrmGetMails> dialog = Create<TFrmGetMails>(nullptr, false);
        dialog->BeginReceive(account, mail);
        kv::WaitPumping([&] { return dialog->KvSpeedButton1->Caption() == "完成"; }, kv::INFINITE_WAIT);
        if (dialog->QueuedCount() != kMessages || dialog->Store()->Uidl().Count() != kMessages)
            state.SkipWithError("the receive did not store every message");
        delete dialog.data();  // the index is written as the store goes
        bytes += static_cast<std::int64_t>(kMessages * kMessageBytes);
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * kMessages);
}

BENCHMARK(BM_ReceiveThroughTheDialog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    kvtest::AskForApplication(kvtest::ApplicationKind::Controls, kvtest::MakeApplication<TGuiApplication>);
    kvtest::StartApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kvtest::EndUnits();
    kvtest::EndApplication();
    return 0;
}
