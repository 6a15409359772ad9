// Implements: ReadProperty. Does not: make sense of what it reads; each
// caller checks the type and format it expects.

#include "Property.h"

#include <FL/x.H>

namespace fltk_backend::x11 {

std::optional<Property> ReadProperty(Window window, Atom property, Atom type, AfterReading after, long longest)
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(fl_display, window, property, 0, longest, after == AfterReading::Delete,
                                          type, &actualType, &format, &items, &remaining, &data);
    Property read{actualType, format, items, std::unique_ptr<unsigned char, FreeWithX>(data)};
    if (status != Success || actualType == None || (type != AnyPropertyType && actualType != type))
        return std::nullopt;
    return read;
}

} // namespace fltk_backend::x11
