// Implements: the one question the loader asks the desktop's session bus:
// where is the accessibility bus? (org.a11y.Bus at /org/a11y/bus,
// GetAddress), spoken over the bus's local socket by the program itself.
// Does not: link or load a D-Bus library, keep the connection, or ask
// anything else; the module speaks to the accessibility bus.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace fltk_backend {

// The accessibility bus's address as the session bus at `sessionAddress`
// (the form of DBUS_SESSION_BUS_ADDRESS) gives it, starting the bus's
// launcher as a desktop's session bus does on the first question; empty
// when there is no session bus at that address, it knows no accessibility
// bus, or it has not answered within `wait`.
std::string AskSessionBusForAccessibilityBus(std::string_view sessionAddress, std::chrono::milliseconds wait);

} // namespace fltk_backend
