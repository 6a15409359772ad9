// Implements: receiving any X selection as text, for the paste and for
// drag and drop. Does not: serve selections (SelectionServer.cpp), nor take
// more than one transfer at a time.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

namespace fltk_backend::x11 {

// Asks the owner of `selection` for the kinds of text `targets` in turn
// until it has one, with the time of the user's action that asked for it.
// Returns whether the transfer started (one at a time); if it did, `done`
// is told once, at its end, whether text went to `deliver`.
bool RequestSelectionText(Atom selection, std::vector<Atom> targets, Time time, const void* client,
                          std::function<void(std::string)> deliver, std::function<void(bool)> done);

} // namespace fltk_backend::x11
