// Implements: reading the accessibility bus's address from the X screen,
// and hearing when a launcher puts one there later.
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

// Calls `named` from the toolkit's loop, not from within the event, each
// time a bus's name is put on the root window from now on. The root
// window's property changes are what the toolkit already listens to: no
// round trip, and while the name does not exist one for each other kind of
// property the first time it changes.
void WatchRootBusAddress(void (*named)());
void StopWatchingRootBusAddress();

} // namespace fltk_backend::x11
