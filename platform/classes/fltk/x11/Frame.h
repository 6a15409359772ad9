// Implements: what a window manager adds around a top-level window, and
// where its frame is. A window's Left, Top, Width and Height are that outer
// frame, so the form asks before it maps its window and checks once the
// frame is there. Does not: move or size a framed window (the form does).
#pragma once

#include "backend/Backend.h"

#include <chrono>
#include <optional>

class Fl_Window;

namespace fltk_backend {

struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// Whether a window manager has taken the screen: only then is there a frame.
bool WindowManagerRunning();

// The frame the window manager will put around a normal sizeable window, as
// it answers before any window is mapped; nothing if it does not answer
// within `wait` (not every window manager knows the question).
std::optional<FrameExtents> AskFrameExtents(std::chrono::milliseconds wait);

// The outer rectangle of the frame around the shown `window`, once the
// window manager has taken it in and shown it (and, given `unlike`, once the
// frame is no longer there); nothing if that does not happen within `wait`.
std::optional<backend::Bounds> WaitForFrame(const Fl_Window& window, std::chrono::milliseconds wait,
                                            const std::optional<backend::Bounds>& unlike = std::nullopt);

bool SameBounds(const backend::Bounds& a, const backend::Bounds& b);

// Puts the shown `window` at (x, y) in the screen's pixels, where nobody
// frames it: the toolkit moves a window that it maps against a screen's edge
// in by the thickness of a frame it expects a window manager to add.
void PlaceUnframed(const Fl_Window& window, int x, int y);

} // namespace fltk_backend
