#pragma once

#include <chrono>
#include <optional>
#include <string>

// Resident memory of a process (0: this one), in KiB, as the kernel counts it.
long ResidentKiB(int pid = 0);

// A program started for a test; killed when the test lets go of it.
class ChildProcess {
public:
    explicit ChildProcess(const std::string& path);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Running();
    // Stops it where it is (returning once it has stopped), and lets it go on.
    void Stop();
    void Continue();
    // The exit status once it has ended by itself within `timeout`.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);

private:
    int pid_ = -1;
    std::optional<int> status_;
};
