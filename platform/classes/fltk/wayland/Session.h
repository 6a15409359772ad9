// Implements: the Wayland side of opening the display: whether the session
// offers a compositor that answers, having the toolkit open it, and keeping
// the toolkit off Wayland when the program goes on X. Does not: speak
// Wayland itself; the toolkit does all of it.
#pragma once

#include <string>

namespace fltk_backend::wayland {

// Whether the program should be a Wayland client: the toolkit can draw on
// Wayland, the toolkit has not been told to use X11 (FLTK_BACKEND=x11),
// and WAYLAND_DISPLAY names a compositor whose socket takes a connection.
// Without WAYLAND_DISPLAY the program stays on X even where a compositor's
// default socket exists.
bool SessionOffersWayland();

// Has the toolkit open its Wayland display. False, with the reason in
// `why`, when it did not come up on Wayland.
bool OpenDisplay(std::string& why);

// Called before the program opens X itself: the toolkit then stays on X.
void KeepToolkitOffWayland();

// Sends the requests made so far to the compositor now.
void SendRequestsNow();

} // namespace fltk_backend::wayland
