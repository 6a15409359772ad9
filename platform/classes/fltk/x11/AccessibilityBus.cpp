// Implements: the one question the backend asks the X server about the
// accessibility bus: the address named on the root window.
// Does not: interpret the address or try to reach the bus.

#include "AccessibilityBus.h"

#include "Display.h"
#include "Property.h"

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
    // A launcher's address is short; more than 4 KiB is not one.
    const auto property = ReadProperty(Root(), name, AnyPropertyType, AfterReading::Keep, 1024);
    if (!property || property->format != 8 || !property->data)
        return std::string();
    return std::string(property->Bytes());
}

} // namespace fltk_backend::x11
