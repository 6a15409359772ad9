// Implements: ScreenDpi, from the resources on the root window read afresh,
// or from the screen's size in pixels and millimetres. Does not: tell one
// monitor from another; the screen is one.

#include "Dpi.h"

#include "Property.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xresource.h>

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
    const auto resources =
        x11::ReadProperty(RootWindow(display, DefaultScreen(display)), XA_RESOURCE_MANAGER, XA_STRING);
    if (!resources)
        return std::nullopt;
    std::optional<int> dpi;
    XrmInitialize();
    // The X library ends what it reads with a NUL.
    if (XrmDatabase database = XrmGetStringDatabase(reinterpret_cast<const char*>(resources->data.get()))) {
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

int ScreenDpi()
{
    fl_open_display();
    if (const auto dpi = ResourceDpi(fl_display))
        return *dpi;
    return PhysicalDpi(fl_display);
}

} // namespace fltk_backend
