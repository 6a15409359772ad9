#pragma once

#include <ostream>

// A rectangle of pixels: a window's frame on the screen, or a part of a
// window in its client area.
struct Box {
    int left = 0, top = 0, width = 0, height = 0;
    int Right() const { return left + width; }   // one past
    int Bottom() const { return top + height; } // one past
    int MiddleX() const { return left + width / 2; }
    int MiddleY() const { return top + height / 2; }
    // The box `by` pixels smaller on each side.
    Box Inset(int by) const { return {left + by, top + by, width - 2 * by, height - 2 * by}; }
    friend bool operator==(const Box&, const Box&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << box.width << "x" << box.height << " at " << box.left << "," << box.top;
}
