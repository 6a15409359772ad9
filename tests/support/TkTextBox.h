#pragma once
// The Tk text box of tk-text.py, the reference that the memo's typing and
// wheel are compared with: its window, once the box can take keys. Does
// not: start it (the test runs it as a child process) or read it.

#include "XDriver.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

// The script titles its window `title` once its box has had the keyboard,
// and `title` + ", starting" before then. A window manager may give it the
// keyboard as it maps it; otherwise it is given it here, once.
inline std::optional<unsigned long> ReadyTkTextBox(const XDriver& x, const std::string& title,
                                                   std::chrono::seconds timeout = std::chrono::seconds(30))
{
    std::optional<unsigned long> window;
    bool focused = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!(window = x.FindWindow(title)) && std::chrono::steady_clock::now() < deadline) {
        if (const auto starting = x.FindWindow(title + ", starting"); starting && !focused) {
            x.Focus(*starting);
            focused = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return window;
}
