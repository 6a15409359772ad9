#pragma once

#include <string>

namespace fltk_backend {

// Opens the X display for the toolkit unless it is open already. Returns
// false, with the reason in `why`, when there is none to open; never ends
// the process the way the toolkit's own opening does.
bool OpenDisplay(std::string& why);
} // namespace fltk_backend
