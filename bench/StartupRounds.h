// What the start-up benchmarks share, whatever tells them a window is on the
// screen: a program started and timed until its window is reported, its
// resident memory then; cpuidview and the least program started in turn,
// the medians printed. Does not: watch a display; each benchmark's caller
// waits for the window its own way (the X server, the compositor).
#pragma once

#include "ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

extern char** environ;

struct StartupRatios {
    double time;
    double memory;
};

// Starts `path`, calls `waitForWindow(pid)` until its window is reported,
// and returns the milliseconds from exec to then and the KiB resident then.
template <class WaitForWindow>
std::pair<double, long> StartOnce(const char* path, WaitForWindow&& waitForWindow)
{
    char* argv[] = {const_cast<char*>(path), nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) {
        std::perror(path);
        std::exit(1);
    }
    waitForWindow(pid);
    const auto shown = std::chrono::steady_clock::now();
    const long rss = ResidentKiB(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return {std::chrono::duration<double, std::milli>(shown - start).count(), rss};
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Both programs started in turn, after one warming start each; prints the
// medians and returns cpuidview's against the least program's.
template <class WaitForWindow>
StartupRatios CompareStartups(const char* cpuidview, const char* minimal, WaitForWindow&& waitForWindow)
{
    constexpr int kRounds = 30;
    StartOnce(cpuidview, waitForWindow); // warm the file cache for both
    StartOnce(minimal, waitForWindow);
    std::vector<double> oursMs, minimalMs, oursKiB, minimalKiB;
    for (int i = 0; i < kRounds; ++i) {
        const auto [ms, kib] = StartOnce(cpuidview, waitForWindow);
        const auto [minimalMsNow, minimalKibNow] = StartOnce(minimal, waitForWindow);
        oursMs.push_back(ms);
        minimalMs.push_back(minimalMsNow);
        oursKiB.push_back(static_cast<double>(kib));
        minimalKiB.push_back(static_cast<double>(minimalKibNow));
    }
    const double t = Median(oursMs), tm = Median(minimalMs), m = Median(oursKiB), mm = Median(minimalKiB);
    std::printf("program          exec to mapped (ms, median of %d)  resident then (KiB)\n", kRounds);
    std::printf("cpuidview        %8.2f                          %8.0f\n", t, m);
    std::printf("minimal FLTK     %8.2f                          %8.0f\n", tm, mm);
    return {t / tm, m / mm};
}
