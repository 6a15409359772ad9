// Implements: what the suites expect where the toolkit's two lines rightly
// differ, chosen by the line the backend is built on (CPUIDVIEW_FLTK_LINE,
// 13 or 14, from CMake). Does not: find the line itself.
#pragma once

#include "XDriver.h"

namespace toolkit_line {

// FLTK 1.4 keeps a history of the user's edits, with a redo key of its
// own; FLTK 1.3 keeps the last edit only, and undoing it again is its redo.
inline constexpr bool kKeepsEditHistory = CPUIDVIEW_FLTK_LINE >= 14;

// FLTK 1.4 scales what it draws by the screen's factor itself, and the form
// is laid out at 96 within it; on FLTK 1.3 the form scales itself.
inline constexpr bool kScalesItself = CPUIDVIEW_FLTK_LINE >= 14;

// The density the form lays itself out by on a screen of `screenDpi`.
inline constexpr int FormDpiOn(int screenDpi)
{
    return kScalesItself ? 96 : screenDpi;
}

// Brings back what Ctrl+Z took back.
inline void PressRedo(const XDriver& x)
{
    if (kKeepsEditHistory)
        x.Key("z", XDriver::kControl | XDriver::kShift);
    else
        x.Key("z", XDriver::kControl);
}

} // namespace toolkit_line
