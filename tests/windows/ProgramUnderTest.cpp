/*
 * Starts a program, finds its windows and reads their state from outside the process. The
 * constructor launches it, WaitForWindow polls the desktop for a window of that process, and the
 * destructor ends it if it still runs. The free functions work on any window handle, and TextOf
 * also serves the window search.
 */
#include "ProgramUnderTest.h"

#include <stdexcept>

std::string BuildFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    // Keeps the trailing separator; with none found, npos + 1 wraps to 0 and the result is empty.
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string ProgramFolder()
{
    char folder[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("CPUIDVIEW_PROGRAM_DIR", folder, MAX_PATH);
    // Zero means unset or empty; a value too long for the buffer returns the size it needs, so
    // both fall back to the build folder.
    if (length == 0 || length >= MAX_PATH)
        return BuildFolder();
    std::string path(folder, length);
    if (path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path;
}

ProgramUnderTest::ProgramUnderTest(const std::string& exeName)
{
    const std::string folder = ProgramFolder();
    // The quotes keep a folder with spaces in it from being split into arguments.
    std::string commandLine = "\"" + folder + exeName + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // Started in its own folder, as from a double click: nothing of the test's is found by chance.
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &info_))
        throw std::runtime_error("cannot start " + exeName);
    WaitForInputIdle(info_.hProcess, 20000);
}

ProgramUnderTest::~ProgramUnderTest()
{
    if (WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0) {
        // Termination is only requested here, hence the wait of up to 5 s before the handles are
        // closed.
        TerminateProcess(info_.hProcess, 99);
        WaitForSingleObject(info_.hProcess, 5000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

namespace {
struct WindowSearch {
    DWORD pid;
    const std::string* title;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // The process is compared first, so that TextOf, which waits for an answer, is not sent to
    // other programs' windows.
    if (pid == search->pid && IsWindowVisible(window) && TextOf(window) == *search->title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

HWND ProgramUnderTest::WaitForWindow(const std::string& title, DWORD timeoutMs) const
{
    const DWORD start = GetTickCount();
    for (;;) {
        // The search comes before the time check, so even a timeout of 0 looks once; null means no
        // match in time.
        WindowSearch search{info_.dwProcessId, &title, nullptr};
        EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found || GetTickCount() - start > timeoutMs)
            return search.found;
        Sleep(20);
    }
}

std::optional<DWORD> ProgramUnderTest::WaitForExit(DWORD timeoutMs)
{
    if (WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

std::string ClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window)
{
    const auto length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    // One byte more for the terminating null, which the copied count leaves out: "Memo1" needs 6
    // bytes and is cut back to 5.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const auto copied = SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::vector<HWND> ChildrenInZOrder(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

RECT RectInParent(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    // The rectangle is converted as two corner points, from screen coordinates (null) to the
    // parent's client area.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

HWND FocusOf(DWORD threadId)
{
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless the size is set; failure and no focus both give null.
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(threadId, &info) ? info.hwndFocus : nullptr;
}
