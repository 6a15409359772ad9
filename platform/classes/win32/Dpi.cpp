#include "Peer.h"

namespace win32_backend {
namespace {

template <class Function>
Function Find(const char* module, const char* name)
{
    HMODULE handle = GetModuleHandleA(module);
    if (!handle)
        handle = LoadLibraryA(module);
    if (!handle)
        return nullptr;
    // Through the generic function type, which converts to any other.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

} // namespace

// The newest query the system has: per window from Windows 10 (1607), per
// monitor from 8.1, else the one density of the whole desktop.
int WindowDpi(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = Find<GetDpiForWindowFunction>("user32.dll", "GetDpiForWindow");
    if (getDpiForWindow && window)
        if (const UINT dpi = getDpiForWindow(window))
            return static_cast<int>(dpi);

    using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto getDpiForMonitor = Find<GetDpiForMonitorFunction>("shcore.dll", "GetDpiForMonitor");
    if (getDpiForMonitor && window) {
        UINT x = 0, y = 0;
        constexpr int kEffectiveDpi = 0;
        if (getDpiForMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &x, &y) == S_OK &&
            x > 0)
            return static_cast<int>(x);
    }

    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

} // namespace win32_backend

int backend::ScreenDpi(const FormPeer& form)
{
    return win32_backend::WindowDpi(dynamic_cast<const win32_backend::Win32Window&>(form).Handle());
}
