// Implements: reading the accessibility bus's address from the X screen.
// Does not: check that the bus answers, or load anything to speak to it
// (accessibility/Loader.cpp does both).

#pragma once

#include <optional>
#include <string>

namespace fltk_backend::x11 {

// The accessibility bus's launcher names the bus on the screen's root
// window (AT_SPI_BUS); without that name no reader can be listening.
// Empty when there is no name; nothing before the toolkit has opened its
// display. One round trip; creates nothing on the server.
std::optional<std::string> ReadRootBusAddress();

} // namespace fltk_backend::x11
