// The program writes no file. A whole session of the built program (start,
// clicks, a copy, a paste from another program, closing the window) runs
// under strace with a fresh, empty HOME, and no system call in it creates,
// truncates, writes, renames or removes a file or a folder.
#include "ChildProcess.h"
#include "GuiTest.h"
#include "SelectionOwner.h"
#include "XDriver.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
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

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Reads strace's record of a run (-f -yy: each line a process id and one
// call, its file descriptors followed by what they are, as in 3</tmp/f>).
Trace ReadTrace(const std::string& file)
{
    static const std::string kUnfinished = " <unfinished ...>";
    Trace trace;
    std::map<std::string, std::string> pending; // calls that another process's interrupted
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string pid = line.substr(0, space);
        std::string call = line.substr(line.find_first_not_of(' ', space));
        if (call.size() > kUnfinished.size() &&
            call.compare(call.size() - kUnfinished.size(), kUnfinished.size(), kUnfinished) == 0) {
            pending[pid] = call.substr(0, call.size() - kUnfinished.size());
            continue;
        }
        if (StartsWith(call, "<... ")) {
            const std::size_t resumed = call.find(" resumed>");
            if (resumed == std::string::npos)
                continue;
            call = pending[pid] + call.substr(resumed + 9);
            pending.erase(pid);
        }
        const std::size_t open = call.find('('), equals = call.rfind(") = ");
        if (open == std::string::npos || equals == std::string::npos || equals < open)
            continue; // not a call
        if (StartsWith(call.substr(equals + 4), "-1"))
            continue; // it failed, and so changed nothing
        const std::string name = call.substr(0, open), args = call.substr(open + 1, equals - open - 1);
        bool changes = false;
        if (name == "open" || name == "openat" || name == "openat2" || name == "creat") {
            bool writing = name == "creat";
            for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC"})
                writing = writing || args.find(flag) != std::string::npos;
            const std::size_t quote = args.find('"');
            const std::size_t endQuote = quote == std::string::npos ? quote : args.find('"', quote + 1);
            changes = writing && endQuote != std::string::npos && IsFilePath(args.substr(quote + 1, endQuote - quote - 1));
        } else if (name.find("write") != std::string::npos) {
            const std::size_t from = args.find('<'), to = args.find('>');
            if (from != std::string::npos && to != std::string::npos && from < to) {
                const std::string what = args.substr(from + 1, to - from - 1);
                changes = IsFilePath(what);
                trace.socketWrites += what.find("UNIX") != std::string::npos || what.find("socket") != std::string::npos;
            }
        } else {
            changes = true; // every other call traced creates, moves, truncates or removes
        }
        if (changes)
            trace.fileChanges.push_back(line);
    }
    return trace;
}

// "Memo1", then `clicks` clicks' worth of 32-digit lines, then `after`.
bool IsMemoAfter(const std::string& text, int clicks, const std::string& after)
{
    if (!StartsWith(text, "Memo1"))
        return false;
    std::size_t at = 5;
    for (int line = 0; line < 8 * clicks; ++line, at += 33) {
        if (text.size() < at + 33 || text[at] != '\n')
            return false;
        for (std::size_t i = at + 1; i < at + 33; ++i)
            if (!std::isdigit(static_cast<unsigned char>(text[i])) && (text[i] < 'A' || text[i] > 'F'))
                return false;
    }
    return text.substr(at) == after;
}

// Copies the whole memo (a click into it, Ctrl+A, Ctrl+C) until another
// program pastes a copy that `wanted`; `copied` is the last copy.
bool WaitForCopy(const XDriver& x, unsigned long window, const std::function<bool(const std::string&)>& wanted,
                 std::string& copied)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto at = x.Geometry(window); // where a window manager has put it by now
        const auto [memoX, memoY] = OnMemo1sFirstLine();
        x.MoveAndClick(at.x + memoX, at.y + memoY);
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
        ASSERT_TRUE(WaitForCopy(x, *window, [](const std::string& text) { return IsMemoAfter(text, 0, ""); }, copied))
            << "the memo held: " << copied;
        for (int clicks = 1; clicks <= 2; ++clicks) {
            x.Key("Tab", XDriver::kShift); // from the memo to Button1, which Space clicks
            x.Key("space");
            ASSERT_TRUE(WaitForCopy(x, *window, [&](const std::string& text) { return IsMemoAfter(text, clicks, ""); }, copied))
                << "the memo held: " << copied;
        }
        {
            // The memo has the keyboard from the copy. (A click into it now
            // could lose the next keys while a window manager moves the focus.)
            SelectionOwner owner("pasted from another program\n", Selection::Clipboard, {}, 1);
            x.Key("End", XDriver::kControl);
            x.Key("v", XDriver::kControl);
            ASSERT_TRUE(owner.Served(60s)); // before the copy's Ctrl+A, which the paste would replace
            ASSERT_TRUE(WaitForCopy(
                x, *window, [](const std::string& text) { return IsMemoAfter(text, 2, "pasted from another program\n"); },
                copied))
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
