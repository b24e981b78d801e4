// A receive through the progress dialog from a local Dovecot: 2,000 messages of 20 KB, each listed by UIDL,
// downloaded with its progress shown, parsed, stored as ".eml" with its index record and UIDL line. Every
// iteration starts from an empty mail folder, so every message is new.
#include "KvConfig.h"
#include "KvDovecotServer.h"
#include "KvFrmGetMails.h"
#include "KvGuiApp.h"
#include "KvMailStore.h"
#include "KvSpeedButton.h"
#include "Forms.h"
#include "Event.h"
#include "Thread.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <pugixml.hpp>

namespace {

constexpr int kMessages = 2000;
constexpr std::size_t kMessageBytes = 20 * 1024;

// A 20 KB message with a text body of 76-character lines.
std::string MakeMessage(int n)
{
    std::string m = "From: sender@example.org\r\nTo: alice@example.org\r\nSubject: message " + std::to_string(n) +
                    "\r\nDate: Tue, 05 Mar 2024 14:07:09 +0800\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
    const std::string line = std::string(76, 'Q') + "\r\n";
    while (m.size() + line.size() < kMessageBytes) m += line;
    m += std::string(kMessageBytes - m.size() - 2, 'Z') + "\r\n";
    return m;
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
    pugi::xml_document settings;
    TKvMailConfig account(settings.append_child("MailConfigNode"));
    account.SetEmailAddress("alice");
    account.SetPWD("secret-1");
    account.SetPop3Server("127.0.0.1");
    account.SetPop3Port(server.Port());
    std::int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kvtest::TempDir mail, view;
        setenv("XDG_CACHE_HOME", view.Path().c_str(), 1);
        state.ResumeTiming();
        QPointer<TFrmGetMails> dialog = Create<TFrmGetMails>(nullptr, false);
        dialog->BeginReceive(account, mail.Path());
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
    QApplication* app = kvtest::MakeGuiApplication<TGuiApplication>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete app;
    return 0;
}
