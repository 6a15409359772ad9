// Implements: X11WorkAreaAt: the toolkit's monitors, the desktop's
// _NET_WORKAREA and _NET_CURRENT_DESKTOP on the root window. Does not:
// follow a change of either after the window is made.

#include "WorkArea.h"

#include "Display.h"
#include "Property.h"
#include "fltk/ToolkitInternals.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace fltk_backend {
namespace {

struct Edges {
    double left;
    double top;
    double right;
    double bottom;
};

// In the screen's pixels.
std::optional<Edges> DesktopWorkArea()
{
    const x11::Atoms& atoms = x11::InternedAtoms();
    unsigned long desktop = 0;
    if (const auto current = x11::ReadProperty(x11::Root(), atoms.netCurrentDesktop, XA_CARDINAL,
                                               x11::AfterReading::Keep, 1);
        current && current->format == 32 && current->items == 1)
        desktop = current->Longs()[0];
    const auto areas = x11::ReadProperty(x11::Root(), atoms.netWorkarea, XA_CARDINAL);
    if (!areas || areas->format != 32 || areas->items < 4)
        return std::nullopt;
    const auto values = areas->Longs();
    const std::size_t first = desktop < values.size() / 4 ? desktop * 4 : 0;
    // CARDINALs: the X library gives them as unsigned longs of 32 bits.
    const auto at = [&](std::size_t i) { return static_cast<double>(static_cast<std::int32_t>(values[first + i])); };
    if (at(2) <= 0 || at(3) <= 0)
        return std::nullopt;
    return Edges{at(0), at(1), at(0) + at(2), at(1) + at(3)};
}

} // namespace

backend::WorkArea X11WorkAreaAt(const backend::Bounds& placeAndSize)
{
    const double unit = PixelsPerToolkitUnit();
    const int left = static_cast<int>(std::lround(placeAndSize.left / unit));
    const int top = static_cast<int>(std::lround(placeAndSize.top / unit));
    Edges area{};
    if (ScreenCount(fl_display) > 1) {
        // Screens of their own (DISPLAY=:0.1): no monitor spans two, and the
        // toolkit would count them as monitors side by side at one place.
        area = {0, 0, std::floor(DisplayWidth(fl_display, fl_screen) / unit),
                std::floor(DisplayHeight(fl_display, fl_screen) / unit)};
    } else {
        int x = 0, y = 0, w = 0, h = 0;
        Fl::screen_xywh(x, y, w, h, Fl::screen_num(left, top, std::max(1, placeAndSize.width),
                                                   std::max(1, placeAndSize.height)));
        area = {static_cast<double>(x), static_cast<double>(y), static_cast<double>(x + w), static_cast<double>(y + h)};
    }
    if (const auto desktop = DesktopWorkArea()) {
        // Whole units inside the desktop's pixels.
        const Edges units{std::ceil(desktop->left / unit), std::ceil(desktop->top / unit),
                          std::floor(desktop->right / unit), std::floor(desktop->bottom / unit)};
        const Edges both{std::max(area.left, units.left), std::max(area.top, units.top),
                         std::min(area.right, units.right), std::min(area.bottom, units.bottom)};
        if (both.right > both.left && both.bottom > both.top)
            area = both;
    }
    const auto whole = [](double v) { return static_cast<int>(v); };
    return {{whole(area.left), whole(area.top), whole(area.right - area.left), whole(area.bottom - area.top)}, unit};
}

} // namespace fltk_backend
