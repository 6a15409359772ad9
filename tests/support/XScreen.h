#pragma once

#include "Box.h"

#include <optional>
#include <string>

// What a test reads of the screen and sets on it directly, as the X server
// holds it, beside what XDriver does as a user.

// What a desktop's settings daemon or `xrdb` leaves on the root window;
// removed again when the object goes.
class RootResources {
public:
    RootResources();
    ~RootResources();
    RootResources(const RootResources&) = delete;
    RootResources& operator=(const RootResources&) = delete;

    void Set(const std::optional<std::string>& text);

private:
    struct _XDisplay* display_;
};

// A window's pixels as the X server shows them.
class Snapshot {
public:
    explicit Snapshot(unsigned long window);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    bool Valid() const { return image_ != nullptr; }
    unsigned long Rgb(int x, int y) const; // 0xRRGGBB
    bool Dark(int x, int y) const;         // text, not a face or a frame's light edge
    Box Whole() const { return {0, 0, width_, height_}; }

    // The smallest box around every pixel inside `area` for which `test` holds.
    template <class Test>
    std::optional<Box> Bound(const Box& area, Test test) const
    {
        int left = area.Right(), top = area.Bottom(), right = area.left - 1, bottom = area.top - 1;
        for (int y = area.top < 0 ? 0 : area.top; y < height_ && y < area.Bottom(); ++y)
            for (int x = area.left < 0 ? 0 : area.left; x < width_ && x < area.Right(); ++x)
                if (test(x, y)) {
                    left = x < left ? x : left;
                    right = x > right ? x : right;
                    top = y < top ? y : top;
                    bottom = y > bottom ? y : bottom;
                }
        if (right < left)
            return std::nullopt;
        return Box{left, top, right - left + 1, bottom - top + 1};
    }

private:
    struct _XDisplay* display_;
    struct _XImage* image_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};
