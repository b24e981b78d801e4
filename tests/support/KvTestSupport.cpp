/*
 * Shared helpers of the test programs: folders and tools found from environment variables with
 * built-in defaults, a scaled wait limit and a polling wait, temporary folders, whole-file reads
 * and writes, loopback port probing and child processes. ChildProcess forks and execs a command in
 * its own process group, and Stop ends the whole group; RunCommand, XvfbServer and WindowManager
 * are built on it. RunInChild and RunWithWritesCutAt run a function in a forked copy of the test
 * with core dumps off and an optional file-size cap. XvfbServer and WindowManager are kept only
 * once they are seen up, and RunCasesUnderXvfb reruns chosen cases of this program on that
 * display.
 */
#include "KvTestSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kvtest {

static std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    // An unset or empty variable falls back to the default.
    return v && *v ? std::string(v) : fallback;
}

std::string SourceDir() { return EnvOr("KV_SOURCE_DIR", KV_DEFAULT_SOURCE_DIR); }
std::string BinaryDir() { return EnvOr("KV_BINARY_DIR", KV_DEFAULT_BINARY_DIR); }
std::string ProgramDir() { return EnvOr("KV_PROGRAM_DIR", KV_DEFAULT_PROGRAM_DIR); }
std::string Python3() { return EnvOr("KV_PYTHON3", KV_DEFAULT_PYTHON3); }

std::chrono::milliseconds WaitLimit()
{
    // Computed once per process, so later changes of the variable have no effect. Example: a scale
    // of 2.5 gives 150000 ms, while a missing, zero, negative or non-numeric value gives 60000 ms.
    static const std::chrono::milliseconds limit = [] {
        const char* scale = std::getenv("QUILLMATE_TEST_WAIT_SCALE");
        const double factor = scale && std::atof(scale) > 0 ? std::atof(scale) : 1.0;
        return std::chrono::milliseconds(static_cast<long long>(60000 * factor));
    }();
    return limit;
}

// The limit as int milliseconds, for poll-style timeouts.
int WaitLimitMs() { return static_cast<int>(WaitLimit().count()); }

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    // The condition is checked before the deadline, so with a zero limit it runs exactly once;
    // WaitForPort makes a single attempt that way.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        // 20 ms between checks, on top of the time the condition itself takes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TempDir::TempDir()
{
    // temp_directory_path honours $TMPDIR.
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvtest-XXXXXX").string();
    // mkdtemp replaces XXXXXX in place in tmpl's buffer and creates the folder with mode 0700.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed in " + tmpl);
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    // Reads the whole file in binary mode, so bytes come back unchanged, CR LF included.
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Truncates an existing file; the parent folder must already exist.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

static bool CanBindLoopback(int port, int* bound)
{
    // No SO_REUSEADDR is set, so a port still in TIME_WAIT is reported as taken.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    socklen_t len = sizeof addr;
    // getsockname matters only for port 0, where it reads back the kernel's pick; for a fixed port
    // it gives the same number.
    if (ok) getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    *bound = ntohs(addr.sin_port);
    return ok;
}

int FreeLoopbackPort()
{
    // Below the kernel's ephemeral range and at random: a port the kernel hands to another test's client or
    // listener (bind to 0) can never be the one chosen here, and parallel test processes rarely meet.
    static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    // One generator and one lock per process, shared by every thread that calls here; the seed
    // mixes random_device with the pid.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    int port = 0;
    // random() % 12000 spans 20000 to 31999: a draw of 45123 gives 9123, so port 29123. The probe
    // socket closes again, so the port is only likely to stay free.
    for (int i = 0; i < 200; ++i)
        if (CanBindLoopback(20000 + static_cast<int>(random() % 12000), &port)) return port;
    // After 200 taken ports, a kernel-chosen ephemeral port is returned instead.
    if (CanBindLoopback(0, &port)) return port;
    throw std::runtime_error("bind failed");
}

bool WaitForPort(int port, std::chrono::milliseconds timeout)
{
    return WaitUntil(
        [port] {
            // A fresh socket for each attempt, because a TCP socket whose connect failed is not
            // reused.
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<uint16_t>(port));
            // A successful connect means something is listening; the connection is closed at once.
            bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            close(fd);
            return ok;
        },
        timeout);
}

int RunCommand(const std::vector<std::string>& argv, const std::string& logFile)
{
    // An empty log name sends output to /dev/null. Returns the exit code, or -1 when the command
    // died by a signal or could not be waited for; a command that cannot be executed exits with
    // 127.
    ChildProcess child(argv, {}, logFile.empty() ? "/dev/null" : logFile);
    return child.Wait();
}

FileSizeLimit::FileSizeLimit(std::size_t fileBytes)
{
    rlimit limit{};
    // Only the soft limit changes, so the unchanged hard limit still allows restoring it.
    getrlimit(RLIMIT_FSIZE, &limit);
    savedLimit_ = limit.rlim_cur;
    // SIGXFSZ is ignored, so a write past the limit fails with an error instead of ending the
    // process.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = fileBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Restores the soft limit and the previous SIGXFSZ handler; nested limits must end in reverse
    // order to restore correctly.
    limit.rlim_cur = savedLimit_;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, savedHandler_);
}

// umask returns the previous mask, which is kept for the destructor.
UmaskScope::UmaskScope(unsigned mask) : saved_(::umask(static_cast<mode_t>(mask))) {}

UmaskScope::~UmaskScope() { ::umask(static_cast<mode_t>(saved_)); }

std::vector<std::string> PathsNotPrivate(const std::string& root)
{
    std::vector<std::string> open;
    const auto look = [&open](const std::filesystem::path& path) {
        struct stat st {};
        // lstat looks at links themselves, so symbolic links are skipped rather than followed, and
        // paths lstat cannot read are skipped too. Only folders and regular files are ever
        // reported.
        if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
        // Keeps the permission bits together with setuid, setgid and sticky; for example, a folder
        // with mode 0755 is reported as "path 0755".
        const unsigned mode = st.st_mode & 07777;
        if ((S_ISDIR(st.st_mode) && mode != 0700) || (S_ISREG(st.st_mode) && mode != 0600)) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "%04o", mode);
            open.push_back(path.string() + " " + octal);
        }
    };
    look(root);
    std::error_code ec;
    // An iteration error stops the walk, and the paths found so far are returned.
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        look(it->path());
    return open;
}

int RunInChild(const std::function<int()>& work)
{
    // No file-size cap: only core dumps are turned off in the child.
    return RunWithWritesCutAt(RLIM_INFINITY, work);
}

int RunWithWritesCutAt(std::size_t fileBytes, const std::function<int()>& work)
{
    // Flushes stdio first, so output buffered before the fork is not written again by the child.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        rlimit noCore{0, 0};
        // Core dumps off, so a crash the test provokes leaves no dump file.
        setrlimit(RLIMIT_CORE, &noCore);
        if (fileBytes != RLIM_INFINITY) {
            // Default SIGXFSZ, even when the parent ignores it, so a write past the cap ends the
            // child with that signal, visible in the returned status.
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = fileBytes;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        int code = 1;
        // An exception from work leaves the exit code at 1.
        try {
            code = work();
        } catch (...) {
        }
        // _exit skips the exit handlers and static destructors the child inherited from the
        // parent.
        _exit(code);
    }
    int status = 0;
    // Retries only when a signal interrupts the wait. The raw wait status is returned, to be
    // decoded with WIFEXITED or WIFSIGNALED.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extraEnv,
                           const std::string& logFile)
{
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Its own process group, so Stop's kill(-pid) also reaches any processes the child starts.
        setpgid(0, 0);
        // A test process that dies without its destructors (a sanitizer halt, a crash) takes its servers along.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Extra variables override inherited ones of the same name.
        for (const auto& [k, v] : extraEnv) setenv(k.c_str(), v.c_str(), 1);
        if (!logFile.empty()) {
            // Opened in the child, after the fork, so only the child holds the file; stdout and
            // stderr both go there, truncated at each start.
            int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
                close(fd);
            }
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execvp searches PATH; if it fails, the child exits with 127.
        execvp(args[0], args.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Running()
{
    if (pid_ <= 0) return false;
    int status = 0;
    // WNOHANG reaps a finished child without blocking; pid_ then becomes -1, so later calls never
    // signal a reused pid.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

int ChildProcess::Wait()
{
    if (pid_ <= 0) return -1;
    int status = 0;
    // Blocks until the child ends; death by a signal gives -1, and so does a call after the child
    // was reaped.
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Stop()
{
    if (pid_ <= 0) return;
    // SIGTERM goes to the whole group and to the child itself.
    kill(-pid_, SIGTERM);
    kill(pid_, SIGTERM);
    // Up to 100 checks 20 ms apart, about 2 s, before SIGKILL.
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    // The blocking wait reaps the killed child, so no zombie is left.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

namespace {

// The process id an X server writes into its display's lock file, or -1.
int LockHolder(const std::string& lock)
{
    std::ifstream in(lock);
    int pid = -1;
    // The file holds the pid as text; leading whitespace is skipped, and anything unreadable gives
    // -1.
    if (in >> pid) return pid;
    return -1;
}

}  // namespace

XvfbServer::XvfbServer(const std::vector<std::string>& screens)
{
    // A display nobody holds; another test may take the same one at the same moment, so try on.
    for (int n = 90; n < 190 && !server_; ++n) {
        // Display numbers 90 to 189 are tried in turn until a server is kept.
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        // A lock file or socket of any owner means the number is in use.
        if (FileExists(lock) || FileExists(socket))
            continue;
        // -noreset keeps the server up when its last client leaves; -nolisten tcp leaves only the
        // local socket.
        std::vector<std::string> argv{"Xvfb", ":" + std::to_string(n), "-noreset", "-nolisten", "tcp"};
        // Screen i gets the i-th geometry string exactly as given.
        for (size_t i = 0; i < screens.size(); ++i) {
            argv.push_back("-screen");
            argv.push_back(std::to_string(i));
            argv.push_back(screens[i]);
        }
        auto server = std::make_unique<ChildProcess>(argv, std::map<std::string, std::string>{}, "/dev/null");
        // The display is ours once its lock names our server: a server started at the same moment by another test
        // may hold it, and ours then gives up.
        const auto ours = [&] { return FileExists(socket) && LockHolder(lock) == server->Pid(); };
        // Waits until the server exits or holds the display. A server that lost the race may still
        // be running here; it is stopped when server goes out of scope.
        WaitUntil([&] { return !server->Running() || ours(); });
        // Only a running server that holds the lock is kept; otherwise the next number is tried.
        if (server->Running() && ours()) {
            display_ = ":" + std::to_string(n);
            server_ = std::move(server);
        }
    }
}

bool XvfbServer::SetWorkArea(int screen, int x, int y, int width, int height)
{
    // False when no display was started.
    if (!server_)
        return false;
    // Example: x 0, y 0, width 1024, height 740 give "0,0,1024,740", set as a list of four 32-bit
    // cardinals on that screen's root window.
    const std::string area =
        std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," + std::to_string(height);
    return RunCommand({"xprop", "-display", display_ + "." + std::to_string(screen), "-root", "-f", "_NET_WORKAREA",
                       "32c", "-set", "_NET_WORKAREA", area}) == 0;
}

WindowManager::WindowManager(const XvfbServer& server)
{
    if (!server.Running())
        return;
    // Only the root window's property tells that it manages the screen: asked until it is there.
    const auto managing = [&] {
        // xprop's output goes to a file in the manager's own config folder and is read back to
        // look for a window id.
        const std::string out = config_.File("wm-check");
        return RunCommand({"xprop", "-display", server.Display(), "-root", "_NET_SUPPORTING_WM_CHECK"}, out) == 0 &&
               ReadFile(out).find("window id") != std::string::npos;
    };
    // XDG_CONFIG_HOME points the manager at config_ for its settings.
    auto manager = std::make_unique<ChildProcess>(
        std::vector<std::string>{"openbox", "--sm-disable"},
        std::map<std::string, std::string>{{"DISPLAY", server.Display()}, {"XDG_CONFIG_HOME", config_.Path()}},
        "/dev/null");
    WaitUntil([&] { return !manager->Running() || managing(); });
    // A manager that exited or never set the property is dropped here, and its destructor stops
    // it.
    if (manager->Running() && managing())
        manager_ = std::move(manager);
}

std::string SelfPath()
{
    char path[4096] = {};
    // readlink adds no terminating zero, so the string is built from the length n; a failure gives
    // an empty path.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// Set only in the environment RunCasesUnderXvfb gives its child, so the rerun can tell it is the
// child.
bool InXvfbChild() { return std::getenv("KV_XVFB_CHILD") != nullptr; }

int RunCasesUnderXvfb(const XvfbServer& server, const std::string& filter, const std::string& logFile)
{
    // The log's folder may not be there yet (a fresh build tree); without it the child's output is lost.
    std::error_code ec;
    // A failure here is ignored; the child's open of the log then fails too, and the output is not
    // kept.
    std::filesystem::create_directories(std::filesystem::path(logFile).parent_path(), ec);
    // Reruns this same executable with only the filtered cases, on the Xvfb display through the
    // xcb platform instead of offscreen.
    ChildProcess child({SelfPath(), "--gtest_filter=" + filter},
                       {{"KV_XVFB_CHILD", "1"}, {"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", server.Display()}}, logFile);
    return child.Wait();
}

}  // namespace kvtest
