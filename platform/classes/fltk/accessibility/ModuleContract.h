// Implements: what the loader (in the class library) and the accessibility
// module (libcpuidview_accessibility) agree on: the module's file and entry
// point, and the widgets it puts on the bus.
// Does not: load the module (Loader.cpp), or say how a widget is shown to
// a screen reader (NodeContract.h, inside the module).

#pragma once

#include <memory>
#include <vector>

class Fl_Button;
struct Fl_Menu_Item;
class Fl_Text_Editor;
class Fl_Widget;
class Fl_Window;

namespace fltk_backend {

// A window or control on the accessibility bus for as long as this lives.
class BusPresence {
public:
    virtual ~BusPresence() = default;
};

// Which entry of an open pop-up menu the toolkit highlights, as the menu's
// own drawing tells it (MenuHighlightWatch.h): kept by the backend, read by
// the module whenever it looks.
struct MenuHighlight {
    const Fl_Menu_Item* highlighted = nullptr; // none while no entry is highlighted
    const Fl_Menu_Item* lastHighlighted = nullptr; // the one reached last, kept once the highlight has left it
    // Where each entry's label was last drawn, in the menu's window: one per
    // entry, in their order; empty (no width) until it is drawn.
    struct Place {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    std::vector<Place> places;
};

// What the accessibility module makes of the program's widgets, once it is
// loaded and has joined the bus.
class WidgetPublisher {
public:
    virtual std::unique_ptr<BusPresence> Frame(Fl_Window& window) = 0;
    virtual std::unique_ptr<BusPresence> Alert(Fl_Window& window) = 0;
    virtual std::unique_ptr<BusPresence> Label(Fl_Widget& label) = 0;
    virtual std::unique_ptr<BusPresence> Button(Fl_Button& button) = 0;
    virtual std::unique_ptr<BusPresence> Text(Fl_Text_Editor& editor) = 0;
    // A pop-up menu while the toolkit shows it: its entries, to their end,
    // and which of them is highlighted.
    virtual std::unique_ptr<BusPresence> PopupMenu(const Fl_Menu_Item* items, const MenuHighlight& highlight) = 0;

protected:
    ~WidgetPublisher() = default;
};

// The screen's pixels to one of the toolkit's units (1 where the toolkit
// draws in pixels): a screen reader is told where things are in pixels.
using PixelsPerToolkitUnitQuery = double (*)();

// The module's one entry point, looked up by name once it is loaded: null
// (and nothing printed) when the bus cannot be joined.
using AccessibilityStart = WidgetPublisher* (*)(const char* programName, PixelsPerToolkitUnitQuery pixelsPerUnit);
inline constexpr const char* kAccessibilityStartSymbol = "cpuidview_accessibility_start";
inline constexpr const char* kAccessibilityModuleFile = "libcpuidview_accessibility.so";

} // namespace fltk_backend
