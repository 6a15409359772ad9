// What one click costs the Windows program, beside the least Win32 program
// with the same window (minimal_win32_window.exe), at 1, 10,000 and 40,000
// lines in the memo. Runs under Wine or on Windows.
//
// Each program is started in turn, its memo filled to the size with one
// WM_SETTEXT, and then clicked through the button's own message, with the
// repaint of the memo after each click forced as the screen would have it.
// CPU is read for the program's process as the kernel counts it: under Wine
// from the host's /proc (Wine reports no times for other processes), on
// Windows from GetProcessTimes. The two programs take turns batch by batch,
// so drift on a shared machine touches both alike; the figure is the median
// of the batches' ratios.
//
// usage: win32_click_bench.exe <folder of cpuidview.exe> [rounds [lines]]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void Stop(struct Program& program);

// A program under measurement; ended when the benchmark lets go of it.
struct Program {
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() { Stop(*this); }

    std::string path;
    PROCESS_INFORMATION info{};
    HWND form = nullptr, button = nullptr, memo = nullptr;
    std::string procStat; // host path of the process's /proc stat file, under Wine
};

std::string TextOf(HWND window)
{
    const auto length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

std::string ReadWholeFile(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        content.append(buffer, got);
    CloseHandle(file);
    return content;
}

bool UnderWine()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The host process that runs the Windows program: Wine shows the program's
// path, as it was started, as the command line of its host process.
std::string FindHostProcStat(const std::string& windowsPath)
{
    std::string found;
    unsigned long long newest = 0;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA("Z:\\proc\\*", &entry);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    do {
        const std::string name = entry.cFileName;
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string dir = "Z:\\proc\\" + name + "\\";
        const std::string cmdline = ReadWholeFile(dir + "cmdline");
        if (cmdline.compare(0, windowsPath.size(), windowsPath) != 0)
            continue;
        const std::string stat = ReadWholeFile(dir + "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        // Field 22 is the start time: of two matches, the newer is ours.
        unsigned long long start = 0;
        const char* p = stat.c_str() + close + 2;
        for (int field = 3; field < 22 && *p; ++field)
            p = std::strchr(p, ' ') ? std::strchr(p, ' ') + 1 : "";
        start = std::strtoull(p, nullptr, 10);
        if (start >= newest) {
            newest = start;
            found = dir + "stat";
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return found;
}

// User and system CPU of the program's process, in seconds.
double CpuSeconds(const Program& program)
{
    if (!program.procStat.empty()) {
        const std::string stat = ReadWholeFile(program.procStat);
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            throw std::runtime_error("cannot read " + program.procStat);
        const char* p = stat.c_str() + close + 2; // field 3, the state
        for (int field = 3; field < 14; ++field)
            p = std::strchr(p, ' ') + 1;
        char* end = nullptr;
        const double user = std::strtod(p, &end);
        const double system = std::strtod(end, nullptr);
        return (user + system) / 100.0; // clock ticks of the host kernel (USER_HZ)
    }
    FILETIME created, exited, kernel, user;
    GetProcessTimes(program.info.hProcess, &created, &exited, &kernel, &user);
    const auto value = [](FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return static_cast<double>(value(kernel) + value(user)) / 1e7;
}

BOOL CALLBACK FindForm(HWND window, LPARAM data)
{
    auto* program = reinterpret_cast<Program*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == program->info.dwProcessId && IsWindowVisible(window) && TextOf(window) == "Form1") {
        program->form = window;
        return FALSE;
    }
    return TRUE;
}

void Start(Program& program)
{
    std::string commandLine = "\"" + program.path + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &program.info))
        throw std::runtime_error("cannot start " + program.path);
    WaitForInputIdle(program.info.hProcess, 20000);
    for (int i = 0; i < 3000 && !program.form; ++i) {
        EnumWindows(&FindForm, reinterpret_cast<LPARAM>(&program));
        if (!program.form)
            Sleep(20);
    }
    if (!program.form)
        throw std::runtime_error("no window Form1 from " + program.path);
    for (HWND child = GetWindow(program.form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[16] = {};
        GetClassNameA(child, cls, sizeof cls);
        (lstrcmpiA(cls, "Button") == 0 ? program.button : program.memo) = child;
    }
    if (UnderWine()) {
        char full[MAX_PATH] = {};
        GetFullPathNameA(program.path.c_str(), MAX_PATH, full, nullptr);
        program.procStat = FindHostProcStat(full);
        if (program.procStat.empty())
            throw std::runtime_error(std::string("cannot find the host process of ") + full);
    }
}

void Stop(Program& program)
{
    if (!program.info.hProcess)
        return;
    TerminateProcess(program.info.hProcess, 0);
    WaitForSingleObject(program.info.hProcess, 5000);
    CloseHandle(program.info.hThread);
    CloseHandle(program.info.hProcess);
    program.info = {};
    program.form = program.button = program.memo = nullptr;
}

// Wine passes at most about a megabyte with one message between processes,
// so a large text goes in as several pieces.
void Fill(const Program& program, int lines)
{
    SendMessageA(program.memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Memo1"));
    std::string piece;
    for (int i = 1; i < lines; ++i) {
        piece += "\r\n0000000000000000000000000000000" + std::to_string(i % 10);
        if (piece.size() > 100000 || i + 1 == lines) {
            const auto end = SendMessageA(program.memo, WM_GETTEXTLENGTH, 0, 0);
            SendMessageA(program.memo, EM_SETSEL, static_cast<WPARAM>(end), end);
            SendMessageA(program.memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
            piece.clear();
        }
    }
    SendMessageA(program.memo, EM_SETSEL, 0, 0);
    UpdateWindow(program.memo);
}

// CPU seconds per click over a batch of clicks, each click's repaint included.
double ClickBatch(const Program& program, int clicks)
{
    const double before = CpuSeconds(program);
    for (int i = 0; i < clicks; ++i) {
        SendMessageA(program.button, BM_CLICK, 0, 0);
        UpdateWindow(program.memo);
    }
    SendMessageA(program.form, WM_NULL, 0, 0);
    return (CpuSeconds(program) - before) / clicks;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder of cpuidview.exe> [rounds]\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string benchFolder(self);
    benchFolder.erase(benchFolder.find_last_of("\\/") + 1);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    try {
        std::printf("per-click CPU (median of %d batches), ours against the least Win32 program\n", rounds);
        std::printf("%10s %14s %14s %8s\n", "lines", "ours ms", "least ms", "ratio");
        std::vector<int> sizes{1, 10000, 40000};
        if (argc > 3)
            sizes = {std::atoi(argv[3])};
        for (int lines : sizes) {
            Program ours, least;
            ours.path = folder + "cpuidview.exe";
            least.path = benchFolder + "minimal_win32_window.exe";
            Start(ours);
            Start(least);
            Fill(ours, lines);
            Fill(least, lines);
            // A batch long enough for the host's 10 ms clock to be a small error.
            ClickBatch(ours, 2);
            ClickBatch(least, 2);
            const double estimate = std::max(ClickBatch(least, 5), 1e-4);
            const int clicks = std::clamp(static_cast<int>(0.5 / estimate), 10, 400);
            std::vector<double> oursTimes, leastTimes, ratios;
            for (int round = 0; round < rounds; ++round) {
                const double a = ClickBatch(ours, clicks);
                const double b = ClickBatch(least, clicks);
                oursTimes.push_back(a);
                leastTimes.push_back(b);
                ratios.push_back(b > 0 ? a / b : 0);
            }
            std::printf("%10d %14.3f %14.3f %8.2f\n", lines, Median(oursTimes) * 1e3, Median(leastTimes) * 1e3,
                        Median(ratios));
            std::fflush(stdout);
            Stop(ours);
            Stop(least);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
