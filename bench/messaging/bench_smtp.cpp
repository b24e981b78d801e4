// Sends 500 messages of 20 KB to the local SMTP server of the tests over one connection.
#include "KvSmtpSend.h"

#include "KvTestServers.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

// Adds body lines until their size with CRLF reaches 20 KB, not counting the four header lines.
// Each line is 76 letters, 78 bytes with CRLF, but every 40th line, from i = 0, is a lone ".",
// which SMTP needs dot-stuffed inside DATA.
std::vector<std::string> Message20K()
{
    std::vector<std::string> lines{"From: sales@example.com", "To: buyer@example.com", "Subject: Offer", ""};
    std::size_t total = 0;
    for (int i = 0; total < 20 * 1024; ++i) {
        std::string line = i % 40 == 0 ? "." : std::string(76, static_cast<char>('A' + i % 26));
        total += line.size() + 2;
        lines.push_back(std::move(line));
    }
    return lines;
}

// One server serves all iterations. Each iteration makes a new client, logs in once and sends 500
// messages over that connection; any failed step throws with the client's result string.
void BM_Send500MessagesOf20KOverOneConnection(benchmark::State& state)
{
    kvtest::SmtpServerOptions options;
    options.users["sales@example.com"] = "pw";
    kvtest::SmtpTestServer server(options);
    const auto lines = Message20K();
    for (auto _ : state) {
        kv::TKvSmtpSend smtp;
        smtp.SetTargetPort(server.PortText());
        smtp.SetUserName("sales@example.com");
        smtp.SetPassword("pw");
        if (!smtp.Login()) throw std::runtime_error("login failed: " + smtp.ResultString());
        for (int i = 0; i < 500; ++i) {
            if (!smtp.MailFrom("sales@example.com", 20 * 1024) || !smtp.MailTo("buyer@example.com") ||
                !smtp.MailData(lines))
                throw std::runtime_error("send failed: " + smtp.ResultString());
        }
    }
    state.SetItemsProcessed(state.iterations() * 500);
    // The bytes reported are the nominal 20 KB per message, not the exact size of the lines sent.
    state.SetBytesProcessed(state.iterations() * 500 * 20 * 1024);
}
BENCHMARK(BM_Send500MessagesOf20KOverOneConnection)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
