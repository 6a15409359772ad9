#include "backend/Backend.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xresource.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace fltk_backend {
namespace {

// The density the desktop asks of its programs, Xft.dpi in the resources
// on the root window. The property is read now rather than the copy that
// the connection took when it opened, so a window opened after the user
// changed the setting follows it.
std::optional<int> ResourceDpi(Display* display)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, RootWindow(display, DefaultScreen(display)), XA_RESOURCE_MANAGER, 0,
                           LONG_MAX / 4, False, XA_STRING, &type, &format, &count, &remaining, &data) != Success ||
        !data)
        return std::nullopt;
    std::optional<int> dpi;
    XrmInitialize();
    if (XrmDatabase database = XrmGetStringDatabase(reinterpret_cast<const char*>(data))) {
        char* valueType = nullptr;
        XrmValue value{};
        if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &valueType, &value) && value.addr) {
            char* end = nullptr;
            const double parsed = std::strtod(value.addr, &end);
            if (end != value.addr && parsed >= 24 && parsed <= 2400)
                dpi = static_cast<int>(std::lround(parsed));
        }
        XrmDestroyDatabase(database);
    }
    XFree(data);
    return dpi;
}

// The screen's own density from its size in pixels and millimetres. The
// millimetres are whole and often a little off (a virtual screen reports
// 100 dpi for what is laid out as 96), so the figure is taken to the
// nearest quarter step of 96, and never below it.
int PhysicalDpi(Display* display)
{
    const int screen = DefaultScreen(display);
    const int pixels = DisplayWidth(display, screen);
    const int millimetres = DisplayWidthMM(display, screen);
    if (pixels <= 0 || millimetres <= 0)
        return 96;
    const double dpi = pixels * 25.4 / millimetres;
    const int steps = static_cast<int>(std::lround(dpi / 24.0));
    return steps < 4 ? 96 : steps * 24;
}

} // namespace
} // namespace fltk_backend

int backend::ScreenDpiAt(const Bounds&)
{
    fl_open_display();
    if (const auto dpi = fltk_backend::ResourceDpi(fl_display))
        return *dpi;
    return fltk_backend::PhysicalDpi(fl_display);
}
