// Implements: reading a window property whole (or up to a length), the X
// library's copy freed with the result. Does not: write properties, nor
// wait for one to change.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace fltk_backend::x11 {

struct FreeWithX {
    void operator()(unsigned char* data) const { XFree(data); }
};

struct Property {
    Atom type = None;
    int format = 0; // bits an item: 8, 16 or 32
    unsigned long items = 0;
    std::unique_ptr<unsigned char, FreeWithX> data;

    // Format 8.
    std::string_view Bytes() const { return {reinterpret_cast<const char*>(data.get()), items}; }
    // Format 32, which the X library hands over as one long an item.
    std::span<const unsigned long> Longs() const { return {reinterpret_cast<const unsigned long*>(data.get()), items}; }
};

enum class AfterReading { Keep, Delete };

// In 32-bit units: more than any property holds.
inline constexpr long kWholeProperty = 0x1FFFFFFF;

// Nothing if the request fails, the window has no such property or, when
// `type` is not AnyPropertyType, it has another type. A property read with
// Delete is deleted once it has been read to the end, as the receiver of a
// selection must.
std::optional<Property> ReadProperty(Window window, Atom property, Atom type,
                                     AfterReading after = AfterReading::Keep, long longest = kWholeProperty);

} // namespace fltk_backend::x11
