// Implements: opening the toolkit's X display, once, without ending the
// process when there is none, and sending requests on at once. Does not:
// close it; the display stays open for as long as the program runs.
#pragma once

#include <string>

namespace fltk_backend {

// Opens the X display for the toolkit unless it is open already. Returns
// false, with the reason in `why`, when there is none to open; never ends
// the process the way the toolkit's own opening does.
bool OpenDisplay(std::string& why);

// Sends the requests made so far to the X server now, not when the message
// loop next waits.
void SendRequestsNow();

} // namespace fltk_backend
