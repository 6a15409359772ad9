/*
 * Runs the drag source as a child process and collects what it printed. The text goes in through
 * one temporary file and the report comes back through another. The inner scope ends the child's
 * object before the report is read and both files are removed.
 */
#include "XdndSource.h"

#include "ChildProcess.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
std::string TemporaryFile()
{
    char name[] = "/tmp/cpuidview-drop-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        throw std::runtime_error("cannot create a temporary file");
    close(fd);
    return name;
}
} // namespace

DropOutcome DropText(const std::string& text, int rootX, int rootY, const std::function<void()>& meanwhile,
                     bool unsized, const std::vector<std::string>& types, std::chrono::milliseconds timeout)
{
    const std::string input = TemporaryFile(), output = TemporaryFile();
    // The unnamed stream is destroyed at the end of this statement, which flushes the text to the
    // file before the child opens it.
    std::ofstream(input, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    DropOutcome outcome;
    {
        std::vector<std::string> argv{XDND_SOURCE_PATH, input, std::to_string(rootX), std::to_string(rootY)};
        // The source looks for this option only as its first argument, ahead of the file.
        if (unsized)
            argv.insert(argv.begin() + 1, "--unsized");
        argv.insert(argv.end(), types.begin(), types.end());
        ChildProcess source(argv, {}, output);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (source.Running() && std::chrono::steady_clock::now() < deadline) {
            if (meanwhile)
                meanwhile();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The loop has already used up the time, so this only collects the result.
        outcome.exitStatus = source.WaitForExit(std::chrono::milliseconds(0));
    }
    std::ifstream in(output, std::ios::binary);
    outcome.report.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(input.c_str());
    std::remove(output.c_str());
    return outcome;
}
