// Small helpers shared by the tests and benchmarks: temporary folders, files, loopback ports and child servers.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kvtest {

// Folders of the source tree, the build tree and the program folder (the build's, unless the environment says).
std::string SourceDir();
std::string BinaryDir();
std::string ProgramDir();
// The python3 that runs the test servers (one with aiosmtpd).
std::string Python3();

// A fresh folder in the temporary folder ($TMPDIR, else /tmp), removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// How long a test waits for a state before it fails: one generous limit, the same for every wait, times the factor
// in QUILLMATE_TEST_WAIT_SCALE (default 1) for a slow or busy machine. A test waits for the state it needs, never a
// fixed time.
std::chrono::milliseconds WaitLimit();
int WaitLimitMs();
// Checks the condition until it holds (true) or the limit passes (false), sleeping a little in between; for waits
// off the Qt event loop (other processes, X windows, files).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = WaitLimit());

// A TCP port on 127.0.0.1 that nobody listens on right now.
int FreeLoopbackPort();
// True once something accepts connections on 127.0.0.1:port.
bool WaitForPort(int port, std::chrono::milliseconds timeout = WaitLimit());

// Runs a program to its end; its output goes to logFile (or is dropped). Returns its exit code, -1 when it could
// not run or was killed.
int RunCommand(const std::vector<std::string>& argv, const std::string& logFile = "");

// While it lives, writes past `fileBytes` bytes into a file fail as on a full disk (EFBIG, the signal ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::size_t fileBytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long savedLimit_ = 0;
    void (*savedHandler_)(int) = nullptr;
};

// While it lives, the process's umask is `mask` (022 by default: what a file or folder does not make private
// itself is readable by others).
class UmaskScope {
public:
    explicit UmaskScope(unsigned mask = 022);
    ~UmaskScope();
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    unsigned saved_;
};

// Every folder under root (root included) that is not 0700 and every file that is not 0600, as "path 0755";
// symbolic links are not followed.
std::vector<std::string> PathsNotPrivate(const std::string& root);

// Runs `work` in a forked child and answers its wait status (see waitpid): its exit code is what `work` returns,
// 1 when it throws; a signal that ends it shows as one.
int RunInChild(const std::function<int()>& work);
// The same with every write stopping dead `fileBytes` bytes into a file, as a crash there would: the write that goes
// past it ends the child with SIGXFSZ (and no core file).
int RunWithWritesCutAt(std::size_t fileBytes, const std::function<int()>& work);

// A child process (a test server); killed and reaped when the object goes.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extraEnv = {},
                 const std::string& logFile = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    int Pid() const { return pid_; }
    bool Running();
    int Wait();  // until it ends by itself: its exit code, -1 when killed
    void Stop();

private:
    int pid_ = -1;
};

// An X server of the test's own (Xvfb, no window manager) on a free display, stopped when the object goes. Each
// screen is a separate X screen given as "WxHxD".
class XvfbServer {
public:
    explicit XvfbServer(const std::vector<std::string>& screens);
    bool Running() const { return server_ != nullptr; }
    const std::string& Display() const { return display_; } // ":N"
    // Sets a screen's work area (_NET_WORKAREA of its root window), as a task bar's window manager would.
    bool SetWorkArea(int screen, int x, int y, int width, int height);

private:
    std::string display_;
    std::unique_ptr<ChildProcess> server_;
};

// A window manager (openbox) on a test's own X server, with the settings it is installed with; stopped when the
// object goes. Running once it manages the screen (it has named itself on the root window).
class WindowManager {
public:
    explicit WindowManager(const XvfbServer& server);
    bool Running() const { return manager_ != nullptr; }

private:
    TempDir config_; // its own settings folder, so no user's settings apply
    std::unique_ptr<ChildProcess> manager_;
};

// The file of the running program.
std::string SelfPath();
// Whether this program runs as the child that one of its own cases started under an Xvfb (KV_XVFB_CHILD is set).
bool InXvfbChild();
// Runs this program again as that child, under the server with the window system's own platform (xcb), for the cases
// Filter names (a --gtest_filter pattern); its output goes to LogFile. Returns the child's exit code.
int RunCasesUnderXvfb(const XvfbServer& server, const std::string& filter, const std::string& logFile);

}  // namespace kvtest
