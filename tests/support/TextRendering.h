#pragma once

#include "XDriver.h"

#include <string>
#include <vector>

// Text as a user's other programs draw it, for comparing with what a window
// shows: fontconfig's sorted list for a face, and one font of it chosen and
// drawn with Xft, dark on light, on a pixmap of the test's own. Knows
// nothing of the toolkit the program uses, nor of how the program chooses
// its fonts.

// How dark each pixel is: 0 for the background, 255 for black.
struct InkImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> ink; // row by row

    unsigned char At(int x, int y) const { return ink[static_cast<std::size_t>(y * width + x)]; }
    // Pixels at least half dark.
    int DarkPixels() const;
    // The smallest rectangle holding every pixel darker than a faint edge;
    // empty (width 0) when there is none.
    XDriver::Rect InkBounds() const;
    InkImage Cropped(const XDriver::Rect& area) const;
    // As a binary PGM, to look at when a comparison fails.
    void Save(const std::string& path) const;
};

// An area of a window as it is on the screen now, through a connection of its own.
InkImage CaptureInk(unsigned long window, const XDriver::Rect& area);

// Which fonts of the face's sorted list draw the text.
enum class FontChoice {
    kFirstWithEveryCharacter, // the first that has them all, for text of one script
    kEachCharacterInFirstWithIt, // what a program that falls back by character draws
    kFirstOnly,               // the face's own font, with whatever it draws for a missing character
};

struct Rendering {
    InkImage image;
    std::string family;       // of the fonts that drew it, in the order first used
    int origin = 0;           // where the first character starts, in the image
    std::vector<int> starts;  // where each character starts, from `origin`; the end last
};

// `text` (UTF-8) drawn in the face `family` at `pixelSize`, as the display's
// settings (Xft resources) have fonts drawn.
Rendering RenderText(const std::string& text, const std::string& family, double pixelSize, FontChoice choice);

// How far apart two drawings of text are, each taken by its ink, softened
// over 3 by 3 pixels, and the two laid over each other where they agree
// best (within a few pixels): 0 the same, 1 nothing in common or sizes that
// differ by more than a glyph's edge. Xft and Pango drawing one font at one
// size come out near 0.2; a box for each character near 0.7.
double InkDistance(const InkImage& a, const InkImage& b);
