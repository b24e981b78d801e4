// A mail store of 50,000 records with their ".eml" files: open it and list the inbox (in this process and in a
// fresh one, as after a start), mark a message read on the caller's thread, the owner thread's share of an index
// write (the first after an open and a later one), and 2,000 received messages stored with their coalesced index
// writes. Beside it, the peak memory of a fresh process that opens an index of 100,000 records.
#include "KvMailIndex.h"
#include "KvMailNames.h"
#include "KvMailStore.h"
#include "KvTestSupport.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kRecords = 50000;
constexpr int kReceived = 2000;
const char* const kAddress = "sales@example.com";

std::string SmallMessage(int i, const std::string& subject)
{
    return "From: c" + std::to_string(i) + "@example.cn\r\nSubject: " + subject +
           "\r\nDate: Mon, 2 Mar 2009 10:20:30 +0800\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\n"
           "Order " + std::to_string(i) + " confirmed.\r\n";
}

TKvMailInfo RecordInfo(int i, const std::string& path)
{
    TKvMailInfo info;
    info.UnRead = i % 3 == 0;
    info.Subject = "订单确认 第" + std::to_string(i) + "号";
    info.From = "客户 " + std::to_string(i) + " <c" + std::to_string(i) + "@example.cn>";
    kv::TryEncodeDateTime({2009 + i % 15, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60, i % 1000}, info.Date);
    if (i % 2 == 0) info.AttachName = "报价单" + std::to_string(i) + ".pdf=" + std::to_string(1000 + i);
    info.Size = 2000 + i;
    info.MailFile = path;
    return info;
}

// One mail folder for the whole run: the index and the inbox files, written once.
struct TBigStore {
    kvtest::TempDir temp;
    std::string mailPath = temp.Path() + "/Mails/";

    TBigStore()
    {
        setenv("XDG_CACHE_HOME", (temp.Path() + "/view").c_str(), 1);
        const std::string account = mailPath + kAddress;
        const std::string inbox = account + "/" + KvMailIndex::kInboxFolder;
        std::filesystem::create_directories(inbox);
        for (const char* folder : {KvMailIndex::kOutboxFolder, KvMailIndex::kJunkFolder})
            std::filesystem::create_directories(account + "/" + folder);
        pugi::xml_document document;
        pugi::xml_node root = document.append_child(kAddress);
        pugi::xml_node box = root.append_child(KvMailIndex::kInbox);
        root.append_child(KvMailIndex::kJunk);
        root.append_child(KvMailIndex::kOutbox);
        for (int i = 0; i < kRecords; ++i) {
            const std::string path = inbox + "/" + KvMailNames::TextDigest(std::to_string(i)) + ".eml";
            kvtest::WriteFile(path, SmallMessage(i, "order " + std::to_string(i)));
            KvMailIndex::AppendRecord(box, RecordInfo(i, path));
        }
        kvtest::WriteFile(account + "/" + KvMailIndex::kFileName, KvMailIndex::Serialize(document));
    }
};

TBigStore& BigStore()
{
    static TBigStore store;
    return store;
}

// A monotonic clock the benchmark moves: every reading is a second later, so every tick may write.
TKvMailStoreClock SteppingClock()
{
    auto ms = std::make_shared<std::int64_t>(0);
    TKvMailStoreClock clock = TKvMailStoreClock::System();
    clock.MonotonicMs = [ms] { return *ms += 1000; };
    return clock;
}

void BM_OpenAndListInbox(benchmark::State& state)
{
    const std::string mailPath = BigStore().mailPath;
    std::size_t listed = 0;
    for (auto _ : state) {
        auto store = TKvMailStore::Open(mailPath, kAddress);
        auto mails = store->ReadBox(KvMailIndex::kInboxFolder);
        listed = mails.size();
        state.PauseTiming();
        mails.clear();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(listed);
}
BENCHMARK(BM_OpenAndListInbox)->Unit(benchmark::kMillisecond)->Iterations(5);

// Runs this program again with the flag on the mail folder; the child writes its report to the pipe it is given.
// False when it could not be started or did not end well.
bool RunChild(const char* flag, const std::string& mailPath, std::string& report)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return false;
    ::fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    const std::string self = kvtest::SelfPath(), fd = std::to_string(pipeFds[1]);
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(flag), const_cast<char*>(mailPath.c_str()),
                    const_cast<char*>(fd.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ);
    ::close(pipeFds[1]);
    report.clear();
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    if (spawned == 0) ::waitpid(pid, &status, 0);
    return spawned == 0 && status == 0;
}

constexpr const char* kChildFlag = "--open-and-list-in-child";

// The child's part: open the store and list its inbox once, then tell the parent the milliseconds it took.
int OpenAndListInChild(const std::string& mailPath, int reportFd)
{
    const auto start = std::chrono::steady_clock::now();
    auto store = TKvMailStore::Open(mailPath, kAddress);
    auto mails = store->ReadBox(KvMailIndex::kInboxFolder);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const std::string report = std::to_string(ms) + " " + std::to_string(mails.size()) + "\n";
    return ::write(reportFd, report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 1;
}

// Open and list as the first thing a freshly started program does: a new process each time, nothing of the store
// in its memory yet. The time is the child's own, from the open to the listed inbox.
void BM_OpenAndListInAFreshProcess(benchmark::State& state)
{
    const std::string mailPath = BigStore().mailPath;
    std::size_t listed = 0;
    for (auto _ : state) {
        std::string report;
        const bool ended = RunChild(kChildFlag, mailPath, report);
        double ms = 0;
        if (!ended || std::sscanf(report.c_str(), "%lf %zu", &ms, &listed) != 2)
            return state.SkipWithError("the child did not open the store");
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["records"] = static_cast<double>(listed);
}
BENCHMARK(BM_OpenAndListInAFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_ReadMark(benchmark::State& state)
{
    auto store = TKvMailStore::Open(BigStore().mailPath, kAddress);
    auto mails = store->ReadBox(KvMailIndex::kInboxFolder);
    std::size_t i = 0;
    for (auto _ : state) {
        TKvMimeObj& mail = *mails[i++ % mails.size()];
        store->SetRead(mail, mail.MailInfo.UnRead);
    }
    store->Flush();
}
BENCHMARK(BM_ReadMark)->Unit(benchmark::kMicrosecond);

// What the first index write after an open costs the owner thread.
void BM_FirstTickAfterOpen(benchmark::State& state)
{
    const std::string mailPath = BigStore().mailPath;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = TKvMailStore::Open(mailPath, kAddress, SteppingClock());
        auto mails = store->ReadBox(KvMailIndex::kInboxFolder);
        TKvMimeObj& mail = *mails[mails.size() / 2];
        state.ResumeTiming();
        store->SetRead(mail, mail.MailInfo.UnRead);
        store->Tick();
        state.PauseTiming();
        store->WaitForWrites();
        mails.clear();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstTickAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// What a later index write costs the owner thread; the file is written by the writer thread.
void BM_TickThatWrites(benchmark::State& state)
{
    auto store = TKvMailStore::Open(BigStore().mailPath, kAddress, SteppingClock());
    auto mails = store->ReadBox(KvMailIndex::kInboxFolder);
    std::size_t i = 0;
    for (auto _ : state) {
        store->SetRead(*mails[i++ % mails.size()], true);
        store->Tick();
        state.PauseTiming();
        store->WaitForWrites();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TickThatWrites)->Unit(benchmark::kMillisecond)->Iterations(10);

// 2,000 received messages: file, record and UIDL line each, a tick after each, the final write at the end.
void BM_Receive2000(benchmark::State& state)
{
    const std::string mailPath = BigStore().mailPath;
    int batch = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++batch;
        std::vector<std::pair<std::string, TKvMailInfo>> received;
        for (int i = 0; i < kReceived; ++i) {
            const std::string subject = "batch " + std::to_string(batch) + " order " + std::to_string(i);
            std::string bytes = SmallMessage(i, subject);
            TKvMailInfo info = RecordInfo(i, "");
            info.Subject = subject;
            info.UnRead = true;
            info.Size = static_cast<std::int64_t>(bytes.size());
            received.emplace_back(std::move(bytes), info);
        }
        auto store = TKvMailStore::Open(mailPath, kAddress);
        state.ResumeTiming();
        for (int i = 0; i < kReceived; ++i) {
            TKvMimeObj mail;
            mail.MailInfo = received[static_cast<std::size_t>(i)].second;
            store->StoreReceivedMail(received[static_cast<std::size_t>(i)].first,
                                     "b" + std::to_string(batch) + "-" + std::to_string(i), i + 1, mail);
            store->Tick();
        }
        store->Flush();
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Receive2000)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int kBigIndexRecords = 100000;
const char* const kBigIndexAddress = "big@example.com";
constexpr const char* kPeakChildFlag = "--open-big-index-in-child";

// An index of 100,000 records in a mail folder of its own; the records name files that are not there, which an open
// does not look at.
struct TBigIndex {
    kvtest::TempDir temp;
    std::string mailPath = temp.Path() + "/Mails/";
    std::uintmax_t indexBytes = 0;

    TBigIndex()
    {
        const std::string account = mailPath + kBigIndexAddress;
        const std::string inbox = account + "/" + KvMailIndex::kInboxFolder;
        for (const char* folder : {KvMailIndex::kInboxFolder, KvMailIndex::kOutboxFolder, KvMailIndex::kJunkFolder})
            std::filesystem::create_directories(account + "/" + folder);
        pugi::xml_document document;
        pugi::xml_node root = document.append_child(kBigIndexAddress);
        pugi::xml_node box = root.append_child(KvMailIndex::kInbox);
        root.append_child(KvMailIndex::kJunk);
        root.append_child(KvMailIndex::kOutbox);
        for (int i = 0; i < kBigIndexRecords; ++i)
            KvMailIndex::AppendRecord(box, RecordInfo(i, inbox + "/" + KvMailNames::TextDigest(std::to_string(i)) + ".eml"));
        const std::string index = account + "/" + KvMailIndex::kFileName;
        kvtest::WriteFile(index, KvMailIndex::Serialize(document));
        indexBytes = std::filesystem::file_size(index);
    }
};

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM"): this process's own, unlike getrusage's peak, which keeps
// the spawning process's across the exec.
long StatusKiB(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
    return -1;
}

// The child's part: open the store as a start does and let its writer take its copy of the index, then tell the
// parent the resident size before the open and the peak, in KiB.
int OpenBigIndexInChild(const std::string& mailPath, int reportFd)
{
    const long before = StatusKiB("VmRSS");
    {
        auto store = TKvMailStore::Open(mailPath, kBigIndexAddress);
        store->Tick();  // the writer gets the index as read
        store->WaitForWrites();
    }
    const std::string report = std::to_string(before) + " " + std::to_string(StatusKiB("VmHWM")) + "\n";
    return ::write(reportFd, report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 1;
}

// The peak resident memory of a fresh process that opens an index of 100,000 records, the writer's copy included:
// peak_MiB is the process's peak, opening_MiB what the open added to what the process held before it.
void BM_PeakMemoryOpening100000Records(benchmark::State& state)
{
    static TBigIndex index;
    double beforeKiB = 0, peakKiB = 0;
    for (auto _ : state) {
        std::string report;
        const bool ended = RunChild(kPeakChildFlag, index.mailPath, report);
        if (!ended || std::sscanf(report.c_str(), "%lf %lf", &beforeKiB, &peakKiB) != 2)
            return state.SkipWithError("the child did not open the store");
    }
    state.counters["records"] = kBigIndexRecords;
    state.counters["index_MiB"] = static_cast<double>(index.indexBytes) / (1 << 20);
    state.counters["peak_MiB"] = peakKiB / 1024;
    state.counters["opening_MiB"] = (peakKiB - beforeKiB) / 1024;
}
BENCHMARK(BM_PeakMemoryOpening100000Records)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0) return OpenAndListInChild(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], kPeakChildFlag) == 0) return OpenBigIndexInChild(argv[2], std::atoi(argv[3]));
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
