// The built program started where there is no X display to open.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    int status = -1; // the exit status, or -1 if it did not exit by itself
    std::string out, err;
};

// Runs the program with this process's environment, DISPLAY replaced (or
// taken out when `display` is empty), and collects what it writes.
Outcome RunProgram(const std::optional<std::string>& display)
{
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0)
            env.emplace_back(*entry);
    if (display)
        env.push_back("DISPLAY=" + *display);
    std::vector<char*> envp;
    for (auto& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    char path[] = CPUIDVIEW_PATH;
    char* argv[] = {path, nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);

    Outcome outcome;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open = spawned == 0 ? 2 : 0;
    while (open > 0 && poll(fds, 2, 10000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    close(out[0]);
    close(err[0]);
    if (spawned != 0)
        return outcome;
    int status = 0;
    if (open > 0)
        kill(pid, SIGKILL); // still running after 10 s with nothing to show on
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        outcome.status = WEXITSTATUS(status);
    return outcome;
}

// A display number with no server behind it on this machine.
std::string AbsentDisplay()
{
    for (int number = 987;; ++number) {
        struct stat info;
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (stat(socket.c_str(), &info) != 0)
            return ":" + std::to_string(number);
    }
}

TEST(NoDisplayTest, WithoutDisplaySetItSaysSoOnStandardErrorAndEndsWithZero)
{
    for (const std::optional<std::string>& display : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const Outcome outcome = RunProgram(display);
        EXPECT_EQ(outcome.status, 0) << (display ? "DISPLAY empty" : "DISPLAY unset");
        EXPECT_EQ(outcome.err, "cpuidview: Cannot open the X display: DISPLAY is not set\n");
        EXPECT_EQ(outcome.out, "");
    }
}

TEST(NoDisplayTest, ADisplayWithNoServerIsNamedOnStandardErrorAndEndsWithZero)
{
    const std::string display = AbsentDisplay();
    const Outcome outcome = RunProgram(display);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "cpuidview: Cannot open the X display \"" + display + "\"\n");
    EXPECT_EQ(outcome.out, "");
}

// The loader finds the program's libraries beside it and the system's where
// the system keeps them, never in the directory it happens to be started
// from: a library planted there would run inside the program.
TEST(NoDisplayTest, LibrariesInTheWorkingDirectoryAreNotLoaded)
{
    char folder[] = "/tmp/cpuidview-planted-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Empty files: loading any of them would stop the program at start.
    const char* planted[] = {"libcpuidview_runtime.so", "libcpuidview_classes.so", "libfltk.so.1.3", "libX11.so.6",
                             "libstdc++.so.6", "libgcc_s.so.1", "libm.so.6", "libc.so.6"};
    for (const char* name : planted) {
        const std::string path = std::string(folder) + "/" + name;
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr) << path;
        std::fclose(file);
    }
    char* here = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(folder), 0);
    const Outcome outcome = RunProgram(std::nullopt);
    EXPECT_EQ(chdir(here), 0);
    std::free(here);
    for (const char* name : planted)
        std::remove((std::string(folder) + "/" + name).c_str());
    rmdir(folder);

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "cpuidview: Cannot open the X display: DISPLAY is not set\n");
}

} // namespace
