// Implements: what the backend's windows and controls call to be on the
// accessibility bus; the module is loaded only when a bus answers.
// Does not: speak to the bus itself (the module does), read the X screen
// (x11/AccessibilityBus.h) or ask the session bus (SessionBus.h).

#pragma once

#include "ModuleContract.h"
#include "SessionBus.h"

#include <memory>
#include <string>

namespace fltk_backend {

// Joins the accessibility bus when there is one answering on this display:
// the module that speaks to it is loaded then, and only then. Called once
// the display is open. Without a bus it costs one request to the X server
// (none on Wayland), and where there is a session bus, one question to it;
// then a bus that starts later is joined when it is named on the X screen
// or its name on the session bus gets an owner, unless AT_SPI_BUS_ADDRESS
// named the one bus to join.
void StartAccessibility();

// Where StartAccessibility's search ended: AT_SPI_BUS_ADDRESS, the X
// screen's name, or the session bus's answer.
enum class BusFoundBy { Nowhere, Environment, Screen, SessionBus };

struct FoundBus {
    BusFoundBy by = BusFoundBy::Nowhere;
    std::string address; // empty when no bus answers
    // The session bus's connection, where it was asked.
    std::unique_ptr<AccessibilityBusOwnerWatch> sessionWatch;
};

// The search StartAccessibility makes, with nothing loaded and nothing
// watched: for the benchmark. The display must be open.
FoundBus FindAccessibilityBus();

// Each is null when there is no bus. The widget must outlive what is returned.
std::unique_ptr<BusPresence> MakeAccessibleFrame(Fl_Window& window);
// A message box, and the text it shows.
std::unique_ptr<BusPresence> MakeAccessibleAlert(Fl_Window& window);
std::unique_ptr<BusPresence> MakeAccessibleLabel(Fl_Widget& label);
std::unique_ptr<BusPresence> MakeAccessibleButton(Fl_Button& button);
std::unique_ptr<BusPresence> MakeAccessibleText(Fl_Text_Editor& editor);
// A pop-up menu, for as long as the toolkit shows it; `highlight` must
// outlive what is returned.
std::unique_ptr<BusPresence> MakeAccessibleMenu(const Fl_Menu_Item* items, const MenuHighlight& highlight);

} // namespace fltk_backend
