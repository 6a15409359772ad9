// Assumes FLTK 1.3 (1.3.8 in Debian 12, 1.3.11 in Debian 13), which draws
// on X11 only.
// Implements: wayland/Session.h for a toolkit without Wayland: the session
// never offers it, and X needs nothing kept off. Does not: anything else.

#include "Session.h"

namespace fltk_backend::wayland {

bool SessionOffersWayland()
{
    return false;
}

bool OpenDisplay(std::string& why)
{
    why = "This build of the program cannot open a Wayland display";
    return false;
}

void KeepToolkitOffWayland() {}

void SendRequestsNow() {}

} // namespace fltk_backend::wayland
