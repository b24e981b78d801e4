#include "KvXdo.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

#include "KvTestSupport.h"

namespace kvtest {

std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string XDisplay::Run(const std::string& arguments) const { return Output("xdotool " + arguments); }

std::string XDisplay::Output(const std::string& program) const
{
    const std::string command = "DISPLAY=" + display_ + " " + program + " 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
            output.append(buffer.data(), n);
        pclose(pipe);
    }
    return output;
}

std::vector<std::string> XDisplay::Windows(const std::string& namePattern, bool onlyVisible) const
{
    std::istringstream ids(Run(std::string("search ") + (onlyVisible ? "--onlyvisible " : "") + "--name " +
                               ShellQuote(namePattern)));
    std::vector<std::string> windows;
    for (std::string id; ids >> id;)
        windows.push_back(id);
    return windows;
}

std::string XDisplay::WaitForWindow(const std::string& namePattern, std::chrono::milliseconds timeout) const
{
    std::string found;
    WaitUntil(
        [&] {
            const std::vector<std::string> windows = Windows(namePattern);
            if (!windows.empty())
                found = windows.front();
            return !found.empty();
        },
        timeout);
    return found;
}

bool XDisplay::WaitUntilGone(const std::string& namePattern, std::chrono::milliseconds timeout) const
{
    return WaitUntil([&] { return Windows(namePattern).empty(); }, timeout);
}

XWindowGeometry XDisplay::Geometry(const std::string& window) const
{
    std::istringstream shell(Run("getwindowgeometry --shell " + window));
    XWindowGeometry g;
    for (std::string line; std::getline(shell, line);) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X")
            g.x = value;
        else if (key == "Y")
            g.y = value;
        else if (key == "WIDTH")
            g.width = value;
        else if (key == "HEIGHT")
            g.height = value;
    }
    return g;
}

void XDisplay::Focus(const std::string& window) const
{
    WaitUntil([&] {
        Run("windowfocus " + window);
        return FocusedWindow() == window;
    });
}

std::string XDisplay::FocusedWindow() const
{
    std::istringstream id(Run("getwindowfocus"));
    std::string window;
    id >> window;
    return window;
}

void XDisplay::Raise(const std::string& window) const { Run("windowraise " + window); }

void XDisplay::Type(const std::string& text) const { Run("type --delay 20 " + ShellQuote(text)); }

void XDisplay::Key(const std::string& keys) const { Run("key --delay 20 " + keys); }

// Where the mouse is, from xdotool's "X=" and "Y=" lines.
bool XDisplay::MouseAt(int x, int y) const
{
    std::istringstream shell(Run("getmouselocation --shell"));
    int atX = -1, atY = -1;
    for (std::string line; std::getline(shell, line);) {
        if (line.rfind("X=", 0) == 0)
            atX = std::atoi(line.c_str() + 2);
        else if (line.rfind("Y=", 0) == 0)
            atY = std::atoi(line.c_str() + 2);
    }
    return atX == x && atY == y;
}

// The X server delivers the motion before the press, so the program sees the mouse arrive where it clicks. A move to
// where the mouse is already is left out: xdotool's --sync would wait for a motion that never comes.
std::string XDisplay::MoveTo(int x, int y) const
{
    return MouseAt(x, y) ? std::string() : "mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " ";
}

void XDisplay::Click(int x, int y, int button) const { Run(MoveTo(x, y) + "click " + std::to_string(button)); }

void XDisplay::DoubleClick(int x, int y) const { Run(MoveTo(x, y) + "click --repeat 2 --delay 80 1"); }

void XDisplay::MouseDown(int x, int y, int button) const
{
    Run(MoveTo(x, y) + "mousedown " + std::to_string(button));
}

void XDisplay::MouseUp(int button) const { Run("mouseup " + std::to_string(button)); }

void XDisplay::MoveMouse(int x, int y) const
{
    if (const std::string move = MoveTo(x, y); !move.empty())
        Run(move);
}

bool XDisplay::Screenshot(const std::string& path) const
{
    return RunCommand({"env", "DISPLAY=" + display_, KV_DEFAULT_XSHOT, path}) == 0;
}

namespace {

// The window ids (hexadecimal, "0x...") in a text, in order, as decimal texts.
std::vector<std::string> WindowIds(const std::string& text, bool atLineStartOnly)
{
    std::vector<std::string> ids;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::size_t at = line.find("0x");
        while (at != std::string::npos) {
            if (atLineStartOnly && line.find_first_not_of(' ') != at)
                break;
            ids.push_back(std::to_string(std::stoul(line.substr(at), nullptr, 16)));
            at = atLineStartOnly ? std::string::npos : line.find("0x", at + 2);
        }
    }
    return ids;
}

} // namespace

std::vector<std::string> XDisplay::TopDown() const
{
    const std::string managed = Output("xprop -root _NET_CLIENT_LIST_STACKING");
    if (managed.find("window id") != std::string::npos) {
        std::vector<std::string> bottomUp = WindowIds(managed.substr(managed.find('#')), false);
        return {bottomUp.rbegin(), bottomUp.rend()};
    }
    return WindowIds(Output("xwininfo -root -children"), true);
}

bool XDisplay::Above(const std::string& upper, const std::string& lower) const
{
    const std::vector<std::string> order = TopDown();
    const auto up = std::find(order.begin(), order.end(), upper);
    const auto low = std::find(order.begin(), order.end(), lower);
    return up != order.end() && low != order.end() && up < low;
}

} // namespace kvtest
