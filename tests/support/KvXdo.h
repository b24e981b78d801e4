// Drives the windows of a program on an X display of the test's own (no window manager) with xdotool, as a user
// would: finds windows by name, focuses them, types, presses keys, clicks, and takes screenshots.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "KvTestSupport.h"

namespace kvtest {

struct XWindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class XDisplay {
public:
    explicit XDisplay(std::string display) : display_(std::move(display)) {}

    // The windows whose name matches the pattern (a regular expression), mapped ones only when asked.
    std::vector<std::string> Windows(const std::string& namePattern, bool onlyVisible = true) const;
    // Waits until a mapped window of that name shows (its id), or until one no longer does.
    std::string WaitForWindow(const std::string& namePattern, std::chrono::milliseconds timeout = WaitLimit()) const;
    bool WaitUntilGone(const std::string& namePattern, std::chrono::milliseconds timeout = WaitLimit()) const;
    XWindowGeometry Geometry(const std::string& window) const;

    // Gives the window the keyboard focus and waits until it has it.
    void Focus(const std::string& window) const;
    std::string FocusedWindow() const;
    void Raise(const std::string& window) const;
    void Type(const std::string& text) const;
    void Key(const std::string& keys) const; // "Return", "ctrl+a BackSpace", "F1"
    // Moves the mouse to a point of the screen and clicks a button there (1 left, 3 right).
    void Click(int x, int y, int button = 1) const;
    // The same with two clicks in quick succession.
    void DoubleClick(int x, int y) const;
    // Moves the mouse to a point of the screen and presses a button there, which stays down until MouseUp.
    void MouseDown(int x, int y, int button = 1) const;
    void MouseUp(int button = 1) const;
    // Moves the mouse to a point of the screen without a click.
    void MoveMouse(int x, int y) const;
    // What the display shows, saved as PNG.
    bool Screenshot(const std::string& path) const;
    // The top-level windows from the top down: the window manager's stacking list when one runs, else the X
    // server's order of the root window's children.
    std::vector<std::string> TopDown() const;
    // Whether the first window lies above the second one.
    bool Above(const std::string& upper, const std::string& lower) const;

    const std::string& Display() const { return display_; }

private:
    std::string Run(const std::string& arguments) const; // xdotool's output
    bool MouseAt(int x, int y) const;
    std::string MoveTo(int x, int y) const; // the move before a click, none when the mouse is there
    std::string Output(const std::string& command) const; // a command's output, run on the display

    std::string display_;
};

// Quotes a text for the shell.
std::string ShellQuote(const std::string& text);

} // namespace kvtest
