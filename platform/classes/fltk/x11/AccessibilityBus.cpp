// Implements: the one question the backend asks the X server about the
// accessibility bus: the address named on the root window.
// Does not: interpret the address or try to reach the bus.

#include "AccessibilityBus.h"

#include <FL/x.H>

namespace fltk_backend::x11 {

std::optional<std::string> ReadRootBusAddress()
{
    if (!fl_display)
        return std::nullopt;
    // Asking whether the atom exists at all does not make it.
    const Atom name = XInternAtom(fl_display, "AT_SPI_BUS", True);
    if (name == None)
        return std::string();
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), name, 0, 1024, False,
                                          AnyPropertyType, &type, &format, &items, &remaining, &data);
    std::string address;
    if (status == Success && data && format == 8)
        address.assign(reinterpret_cast<const char*>(data), items);
    if (data)
        XFree(data);
    return address;
}

} // namespace fltk_backend::x11
