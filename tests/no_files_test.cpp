// The program writes no file. A whole session of the built program (start,
// clicks, a copy, a paste from another program, closing the window) runs
// under strace with a fresh, empty HOME, and no system call in it creates,
// truncates, writes, renames or removes a file or a folder.
#include "ChildProcess.h"
#include "SelectionOwner.h"
#include "XDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Selection = SelectionOwner::Selection;

const char* const kCalls = "trace=open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,"
                           "rmdir,link,linkat,symlink,symlinkat,truncate,ftruncate,fallocate,mknod,mknodat,"
                           "write,pwrite64,writev,pwritev,pwritev2";

// A path that names a file or folder on a disk, not a device, pipe or socket.
bool IsFilePath(const std::string& path)
{
    return !path.empty() && path[0] == '/' && (path.rfind("/dev/", 0) != 0 || path.rfind("/dev/shm/", 0) == 0);
}

struct Trace {
    std::vector<std::string> fileChanges; // the calls that changed a file, as strace wrote them
    int socketWrites = 0;                 // writes to the X server and the like
};

// Reads strace's record of a run (-f -yy: each line a process id and one
// call, its file descriptors followed by what they are, as in 3</tmp/f>).
Trace ReadTrace(const std::string& file)
{
    static const std::regex call(R"(^\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+).*$)");
    static const std::regex unfinished(R"(^(\d+)\s+(.*)\s<unfinished \.\.\.>$)");
    static const std::regex resumed(R"(^(\d+)\s+<\.\.\. \w+ resumed>(.*)$)");
    static const std::regex opensForWriting(R"(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC)");
    static const std::regex firstPath("\"([^\"]*)\"");
    static const std::regex descriptor(R"(^\d+<([^>]*)>)");
    Trace trace;
    std::map<std::string, std::string> pending; // a call that another process's interrupted
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, unfinished)) {
            pending[m[1]] = m[1].str() + " " + m[2].str();
            continue;
        }
        if (std::regex_match(line, m, resumed)) {
            line = pending[m[1]] + m[2].str();
            pending.erase(m[1]);
        }
        if (!std::regex_match(line, m, call) || m[3].str().rfind("-1", 0) == 0)
            continue; // not a call, or one that failed and so changed nothing
        const std::string name = m[1], args = m[2];
        std::smatch part;
        bool changes = false;
        if (name == "open" || name == "openat" || name == "openat2" || name == "creat") {
            const bool writing = name == "creat" || std::regex_search(args, opensForWriting);
            changes = writing && std::regex_search(args, part, firstPath) && IsFilePath(part[1]);
        } else if (name.find("write") != std::string::npos) {
            if (std::regex_search(args, part, descriptor)) {
                changes = IsFilePath(part[1]);
                trace.socketWrites += part[1].str().find("UNIX") != std::string::npos ||
                                      part[1].str().find("socket") != std::string::npos;
            }
        } else {
            changes = true; // every other call traced creates, moves, truncates or removes
        }
        if (changes)
            trace.fileChanges.push_back(line);
    }
    return trace;
}

// Copies the whole memo (a click into it, Ctrl+A, Ctrl+C) until another
// program pastes a copy that `wanted`; `copied` is the last copy.
bool WaitForCopy(const XDriver& x, unsigned long window, const std::function<bool(const std::string&)>& wanted,
                 std::string& copied)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto at = x.Geometry(window); // where a window manager has put it by now
        x.MoveAndClick(at.x + 320 + 40, at.y + 72 + 8);
        x.Key("a", XDriver::kControl);
        x.Key("c", XDriver::kControl);
        x.Sync();
        const auto text = ReadSelection(Selection::Clipboard);
        copied = text.value_or("(nothing)");
        if (text && wanted(*text))
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(NoFilesTest, AWholeSessionCreatesTruncatesAndWritesNoFile)
{
    char homeName[] = "/tmp/cpuidview-home-XXXXXX";
    ASSERT_TRUE(mkdtemp(homeName));
    const std::filesystem::path home(homeName);
    const std::string traceFile = home.string() + ".strace";
    XDriver x;
    {
        ChildProcess program({"strace", "-f", "-qq", "-yy", "-o", traceFile, "-e", kCalls, CPUIDVIEW_PATH},
                             {"HOME=" + home.string(), "ASAN_OPTIONS=detect_leaks=0"});
        const auto window = x.WaitForWindow("Form1", 60s);
        ASSERT_TRUE(window);
        x.Focus(*window);
        // The first copy shows the window placed, shown and taking input.
        std::string copied;
        ASSERT_TRUE(WaitForCopy(x, *window, [](const std::string& text) { return text == "Memo1"; }, copied))
            << "the memo held: " << copied;
        for (int clicks = 1; clicks <= 2; ++clicks) {
            x.Key("Tab", XDriver::kShift); // from the memo to Button1, which Space clicks
            x.Key("space");
            const std::regex lines("Memo1(\n[0-9A-F]{32}){" + std::to_string(8 * clicks) + "}");
            ASSERT_TRUE(WaitForCopy(x, *window, [&](const std::string& text) { return std::regex_match(text, lines); }, copied))
                << "the memo held: " << copied;
        }
        {
            // The memo has the keyboard from the copy. (A click into it now
            // could lose the next keys while a window manager moves the focus.)
            SelectionOwner owner("pasted from another program\n", Selection::Clipboard, {}, 1);
            x.Key("End", XDriver::kControl);
            x.Key("v", XDriver::kControl);
            ASSERT_TRUE(owner.Served(60s)); // before the copy's Ctrl+A, which the paste would replace
            static const std::regex pasted(R"(Memo1(\n[0-9A-F]{32}){16}pasted from another program\n)");
            ASSERT_TRUE(WaitForCopy(x, *window, [](const std::string& text) { return std::regex_match(text, pasted); }, copied))
                << "the memo held: " << copied;
        }
        x.RequestClose(*window);
        EXPECT_EQ(program.WaitForExit(60s), 0);
    }

    const Trace trace = ReadTrace(traceFile);
    EXPECT_GT(trace.socketWrites, 0) << "the trace in " << traceFile << " saw no X traffic";
    for (const auto& change : trace.fileChanges)
        ADD_FAILURE() << change;
    EXPECT_TRUE(std::filesystem::is_empty(home)) << home << " was written to";
    if (!HasFailure()) {
        std::filesystem::remove_all(home);
        std::filesystem::remove(traceFile);
    }
}

} // namespace
