// Implements: where a window and its controls go so that all of them can be
// reached: the window inside its monitor's work area, each control inside
// the window's client area. Does not: ask where the work area is (each
// backend says), nor follow the user's moving or sizing of the window.
#pragma once

#include "backend/Backend.h"

namespace screen_fit {

// The window where it is meant to be whenever all of it lies inside
// `workArea`; otherwise moved just far enough, and then, where it is still
// larger than the area, shrunk to it. An empty area keeps it as it is.
backend::Bounds FitWindow(const backend::Bounds& window, const backend::Bounds& workArea);

// A control inside a client area of `width` by `height` (either 0: no
// limit that way): kept where it
// fits; otherwise its far edges are brought in to the client area's, so it
// stays clear of the controls before it, and only a control that starts
// past those edges is moved back in.
backend::Bounds FitControl(const backend::Bounds& control, int width, int height);

} // namespace screen_fit
