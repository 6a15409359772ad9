// Implements: the message box (backend::ShowMessageBox), the system's own,
// task-modal, with an error icon and OK, shown over the middle of the
// program's window where one is shown; its title in any script, the text
// in the system's 8-bit code page. Does not: any other button. The system
// lays the box out for the density of the monitor it is on.

#include "backend/Backend.h"

#include <windows.h>

#include <string>

namespace {

std::wstring Wide(std::string_view text, UINT codePage)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

BOOL CALLBACK TakeFirstShown(HWND window, LPARAM result)
{
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER))
        return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
}

// The program's window that the box is about: the active one, else the
// first of this thread's windows on the screen.
HWND ShownWindow()
{
    if (HWND active = GetActiveWindow())
        return active;
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &TakeFirstShown, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The system puts its box in the middle of the monitor; it is moved over
// the middle of the window before it first shows.
HHOOK centring = nullptr;
HWND centreOn = nullptr;

LRESULT CALLBACK CentreWhenActivated(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && centreOn) {
        const auto box = reinterpret_cast<HWND>(wParam);
        RECT b{}, w{};
        if (GetWindowRect(box, &b) && GetWindowRect(centreOn, &w)) {
            const int x = w.left + ((w.right - w.left) - (b.right - b.left)) / 2;
            const int y = w.top + ((w.bottom - w.top) - (b.bottom - b.top)) / 2;
            SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        centreOn = nullptr;
    }
    return CallNextHookEx(centring, code, wParam, lParam);
}

} // namespace

void backend::ShowMessageBox(std::string_view title, std::string_view text)
{
    const std::wstring caption = Wide(title, CP_UTF8); // the program's name, see ProgramName
    const std::wstring message = Wide(text, CP_ACP);
    HWND over = ShownWindow();
    centreOn = over;
    centring = over ? SetWindowsHookExW(WH_CBT, &CentreWhenActivated, nullptr, GetCurrentThreadId()) : nullptr;
    MessageBoxW(over, message.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
    if (centring)
        UnhookWindowsHookEx(centring);
    centring = nullptr;
    centreOn = nullptr;
}
