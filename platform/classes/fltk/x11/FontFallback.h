// Implements: drawing and measuring text where the toolkit's current font
// lacks some of its characters (FLTK 1.3, which draws every string with one
// Xft font): each character goes to the current font when it has it, else
// to the first font of fontconfig's sorted list for the current face that
// has it, and runs of characters in one font are drawn and measured
// together. Does not: shape scripts or combine characters beyond what the
// fonts do by themselves, change the height of a line, or draw rotated or
// right-to-left text; FLTK 1.4 draws through Pango, which falls back itself.
#pragma once

#include <FL/Enumerations.H>

#include <cstdint>
#include <cstring>

struct _XftFont;

namespace fltk_backend {

// Whether any byte is past ASCII: only such text can need a second font,
// and this is all that text in ASCII costs on top of the toolkit's own work.
inline bool MayNeedFallback(const char* text, int n)
{
    // Eight bytes at a time, with no early way out: a piece of a few hundred
    // bytes costs a few dozen instructions.
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    std::uint64_t any = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, text + i, sizeof eight);
        any |= eight;
    }
    for (; i < n; ++i)
        any |= static_cast<unsigned char>(text[i]);
    return (any & kHighBits) != 0;
}

// Draws `n` bytes of UTF-8 at the baseline point (x, y) of the window the
// toolkit draws into now, in `color`, within its clip; `current` is the Xft
// font the toolkit opened for its current face and size. False, having drawn
// nothing, where the toolkit's own drawing is the same: every character is
// in the current font, or there is no current font yet.
bool DrawWithFallback(_XftFont* current, const char* text, int n, int x, int y, Fl_Color color);

// The advance of those bytes as DrawWithFallback draws them, the same as the
// toolkit's own where every character is in the current font; false where
// there is no current font yet.
bool WidthWithFallback(_XftFont* current, const char* text, int n, double& width);

} // namespace fltk_backend
