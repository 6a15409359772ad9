/*
 * Starts programs with posix_spawn and follows them with waitpid until they are reaped. The
 * constructors leave the child's id in pid_; Running() polls and keeps the end of the child in
 * status_, after which Stop() and the destructor leave pid_ alone. WaitForExit() is a loop around
 * Running().
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

long ResidentKiB(int pid)
{
    std::ifstream status(pid ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
    // A line such as "VmRSS:   1234 kB" gives 1234: stol skips the blanks and stops at the unit.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

ChildProcess::ChildProcess(const std::string& path)
{
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot start " + path);
    pid_ = pid;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                           const std::string& output)
{
    std::vector<std::string> variables(environment);
    for (char** variable = environ; *variable; ++variable) {
        const std::string existing(*variable);
        // The name keeps its '=', so that "PATH=" does not match an added "PATHS=x".
        const std::string name = existing.substr(0, existing.find('=') + 1);
        bool replaced = false;
        for (const auto& added : environment)
            replaced = replaced || added.rfind(name, 0) == 0;
        if (!replaced)
            variables.push_back(existing);
    }
    // These pointers borrow the strings' own storage, so they are taken only once `variables` has
    // stopped growing.
    std::vector<char*> args, env;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    for (const auto& variable : variables)
        env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Error becomes a duplicate of output, sharing one file offset, so neither overwrites the
        // other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv.at(0).c_str(), &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start " + argv.at(0));
    pid_ = pid;
}

ChildProcess::~ChildProcess()
{
    if (Running()) {
        kill(pid_, SIGKILL);
        // Reaps the killed child, which would otherwise stay a zombie.
        waitpid(pid_, nullptr, 0);
    }
}

bool ChildProcess::Running()
{
    if (status_)
        return false;
    int status = 0;
    // A child can be reaped only once, so its status is kept. Death by signal 9 is recorded as 128
    // + 9 = 137.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

void ChildProcess::Stop()
{
    if (!Running())
        return;
    kill(pid_, SIGSTOP);
    int status = 0;
    // WUNTRACED reports a stop as well as an end. If the child ended before the signal took
    // effect, this call has reaped it, and its status must be recorded here.
    if (waitpid(pid_, &status, WUNTRACED) == pid_ && !WIFSTOPPED(status))
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ChildProcess::Continue()
{
    kill(pid_, SIGCONT);
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Running()) {
        // Looked at after Running(), so a timeout of zero still polls once.
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}
