// Implements: the density of the monitor a frame would be on, per monitor
// from Windows 8.1, else the whole desktop's. Does not: watch for changes;
// the form hears of them (WM_DPICHANGED, FormPeer.cpp).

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

// The density of the monitor that holds most of `frame` (or is nearest to
// it), asked before any window is there: per monitor from Windows 8.1, else
// the one density of the whole desktop.
int MonitorDpi(const RECT& frame)
{
    using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto getDpiForMonitor = Find<GetDpiForMonitorFunction>("shcore.dll", "GetDpiForMonitor");
    if (getDpiForMonitor) {
        UINT x = 0, y = 0;
        constexpr int kEffectiveDpi = 0;
        if (getDpiForMonitor(MonitorFromRect(&frame, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &x, &y) == S_OK &&
            x > 0)
            return static_cast<int>(x);
    }

    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

} // namespace
} // namespace win32_backend

int backend::ScreenDpiAt(const Bounds& frame)
{
    const RECT rect{frame.left, frame.top, frame.left + frame.width, frame.top + frame.height};
    return win32_backend::MonitorDpi(rect);
}
