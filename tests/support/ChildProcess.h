#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Resident memory of a process (0: this one), in KiB, as the kernel counts it.
long ResidentKiB(int pid = 0);

// A program started for a test; killed when the test lets go of it.
class ChildProcess {
public:
    explicit ChildProcess(const std::string& path);
    // `argv[0]` is looked up in PATH when it names no folder; `environment`
    // adds to (or replaces in) this process's variables; standard output and
    // error go to `output` when it is given.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& output = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int Pid() const { return pid_; }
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
