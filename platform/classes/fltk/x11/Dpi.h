// Implements: the density the desktop asks of its programs (Xft.dpi), or
// else the screen's own. Does not: watch for a change; it is asked when a
// window is made.
#pragma once

namespace fltk_backend {

// In dots per inch; opens the display if it is not open.
int ScreenDpi();

} // namespace fltk_backend
