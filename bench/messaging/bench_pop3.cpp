// Receiving from a local Dovecot: 2,000 messages of 20 KB, each queued from the login event and taken from the
// component's own stream, as the receive dialog does. With the progress event (one synchronized call per line,
// as the dialog binds it) and without, over plain TCP and over TLS; beside them Python's poplib on the same mailbox.
#include "KvDovecotServer.h"
#include "KvPop3Component.h"
#include "KvTestSupport.h"
#include "Thread.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

using namespace kv;

namespace {

constexpr int kMessages = 2000;
constexpr std::size_t kMessageBytes = 20 * 1024;

// A 20 KB message with a base64-like body of 76-character lines, like an attachment.
std::string MakeMessage(int n)
{
    std::string m = "From: sender@example.org\r\nTo: alice@example.org\r\nSubject: message " + std::to_string(n) +
                    "\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n";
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

void ReceiveAll(benchmark::State& state, bool tls, bool progress)
{
    auto& server = Server();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        TKvPop3Component pop;
        pop.SetHost("127.0.0.1");
        pop.SetPort(tls ? server.TlsPortText() : server.PortText());
        pop.SetUser("alice");
        pop.SetPassword("secret-1");
        pop.SetFullSSL(tls);
        pop.Pop3()->Sock().SetSSLCAFile(kvtest::SharedTestCertificates().caFile);
        int received = 0;
        bool failed = false;
        bool done = false;
        long long percentSum = 0;
        pop.OnLoged = [&](TObject*, bool ok, const std::string&) {
            failed = !ok;
            for (int n = 1; ok && n <= pop.GetMailCount(); ++n) pop.RetrStream(n);
        };
        if (progress) pop.OnProgress = [&](TObject*, float, int percent) { percentSum += percent; };
        pop.OnReciveStreamOk = [&](TObject*, int no, bool, std::stringstream* s) {
            bytes += static_cast<std::int64_t>(s->str().size());
            if (++received == kMessages) pop.Logout();
            (void)no;
        };
        pop.OnError = [&](TObject*, const std::string&) { failed = true; };
        pop.OnLogOut = [&](TObject*, bool, const std::string&) { done = true; };
        pop.Login();
        WaitPumping([&] { return done || failed; }, INFINITE_WAIT);
        if (failed || received != kMessages) state.SkipWithError("the receive failed");
        benchmark::DoNotOptimize(percentSum);
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_Receive2000Plain(benchmark::State& state) { ReceiveAll(state, false, true); }
void BM_Receive2000PlainNoProgress(benchmark::State& state) { ReceiveAll(state, false, false); }
void BM_Receive2000Tls(benchmark::State& state) { ReceiveAll(state, true, true); }

// Python's poplib over plain TCP, timed by the script itself (its start-up left out).
void BM_Receive2000PythonPoplib(benchmark::State& state)
{
    auto& server = Server();
    kvtest::TempDir dir;
    const std::string result = dir.File("poplib.txt");
    std::int64_t bytes = 0;
    for (auto _ : state) {
        kvtest::ChildProcess python({kvtest::Python3(), kvtest::SourceDir() + "/bench/messaging/poplib_receive.py",
                                     "127.0.0.1", server.PortText(), "alice", "secret-1", result});
        const int exitCode = python.Wait();
        double seconds = 0;
        int count = 0;
        std::int64_t received = 0;
        std::ifstream in(result);
        if (exitCode != 0 || !(in >> seconds >> count >> received) || count != kMessages) {
            state.SkipWithError("poplib did not receive every message");
            return;
        }
        state.SetIterationTime(seconds);
        bytes += received;
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * kMessages);
}

BENCHMARK(BM_Receive2000Plain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Receive2000PlainNoProgress)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Receive2000Tls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Receive2000PythonPoplib)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // the worker's events need the main thread's loop
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
