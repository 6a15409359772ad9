// Implements: the backend's one choice between the display systems the
// toolkit can draw on, made when the display opens, and the few things the
// backend's windows and controls do differently on each: a Wayland
// compositor places and frames windows itself, the toolkit moves text
// between programs itself there, and the toolkit scales for the output.
// Does not: make X requests (x11/ does) or speak Wayland (the toolkit does).
#pragma once

#include <optional>
#include <string>

namespace fltk_backend {

enum class DisplaySystem { X11, Wayland };

// Opens the display once: Wayland when the session offers one that answers
// and the toolkit can draw there, X11 otherwise, exactly as on a toolkit
// without Wayland. Returns false, with the reason in `why`, when neither
// opens; never ends the process as the toolkit's own opening does.
bool OpenDisplaySystem(std::string& why);

// Whether OpenDisplaySystem has opened one, and which; X11 before it has
// opened anything.
bool DisplayOpened();
DisplaySystem OpenedDisplaySystem();

// Sends what was asked of the display so far now, not when the loop waits.
void SendDisplayRequestsNow();

// Whether a window manager puts a frame around top-level windows that the
// program measures and places its windows by. On Wayland the compositor
// alone places windows: a client cannot.
bool WindowManagerFramesWindows();

// The density the program lays its windows out for, in dots per inch. On
// Wayland the toolkit scales the whole window by the output's scale
// itself, so the program lays out at 96 and must not scale again, nor tell
// the toolkit any X density; on X it is what the toolkit leaves to it.
int DisplayDpi();

// The accessibility bus the screen itself names (an X root window's
// AT_SPI_BUS); empty when it names none, as a Wayland display never does;
// nothing before the display is open.
std::optional<std::string> DisplayAccessibilityBus();

// Whether the program moves text between programs itself (X selections of
// any size, drops): on X11 it does, since the toolkit's own transfers fail
// on large texts there; on Wayland the toolkit's clipboard and drag and
// drop are used.
bool ProgramTransfersText();

} // namespace fltk_backend
