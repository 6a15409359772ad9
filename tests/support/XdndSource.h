#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A drag of text from another program, let go at a point of the screen:
// xdnd-source, in a process of its own, owns the text and goes through the
// whole drop with the window found there.
struct DropOutcome {
    std::optional<int> exitStatus; // none: it did not end in time
    std::string report;            // its lines: status, served, finished
};

// Returns once the drop has ended (or time ran out); `meanwhile` runs all
// the time (the event loop, when the window is this process's). `unsized`:
// a large text's pieces come without their total size, as xclip sends them.
// `types` is what the source offers the text as (X atom names; empty: UTF-8
// and Latin-1 under their usual names); it hands over the bytes as they are.
DropOutcome DropText(const std::string& text, int rootX, int rootY, const std::function<void()>& meanwhile,
                     bool unsized = false, const std::vector<std::string>& types = {},
                     std::chrono::milliseconds timeout = std::chrono::seconds(300));
