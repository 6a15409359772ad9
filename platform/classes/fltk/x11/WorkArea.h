// Implements: the work area of the X monitor a window is on. Does not:
// decide where the window goes (the form does), nor anything on Wayland,
// where the compositor alone places windows.
#pragma once

#include "backend/Backend.h"

namespace fltk_backend {

// The desktop's work area for its current desktop (_NET_WORKAREA, read
// afresh), within the monitor that holds most of the window as the toolkit
// knows the monitors (Xinerama or RandR); the monitor alone where no
// desktop says, or where what it says lies off that monitor. On a second X
// screen, that screen. In the toolkit's units. The display must be open.
backend::WorkArea X11WorkAreaAt(const backend::Bounds& placeAndSize);

} // namespace fltk_backend
