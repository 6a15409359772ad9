#include "TextDriver.h"

#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Window.H>

#include <algorithm>

namespace fltk_backend {
namespace {

// The toolkit measures and draws a run of characters of one style as one
// string. The font library sends the drawing as one X request holding every
// glyph, whose length it counts in a 16-bit field: from 65,536 words on
// (about 255,000 one-byte glyphs) the length wraps, the server reads the
// glyphs as further requests, and the X library loses count of its requests
// and aborts the program. It reports a string's width in 16 bits too, so a
// line wider than 32,767 pixels is placed and scrolled as if it were
// narrower or had negative width, and the font library's 16-bit position
// for the start of the drawing wraps the same way. Measured and drawn in
// pieces, every figure stays small; pieces wholly outside the clip are not
// sent at all, so a long line costs no more to draw than a short one.
class PiecewiseTextDriver final : public Fl_Xlib_Graphics_Driver {
public:
    void draw(const char* str, int n, int x, int y) override
    {
        if (n <= kPieceBytes) {
            Fl_Xlib_Graphics_Driver::draw(str, n, x, y);
            return;
        }
        int left = 0;
        int right = 0;
        VisibleColumns(y, left, right);
        // Advances are whole pixels, so the pieces' widths add up to where
        // the toolkit itself puts each character.
        double at = x;
        for (int from = 0; from < n && at <= right;) {
            const int to = PieceEnd(str, from, n);
            const double wide = Fl_Xlib_Graphics_Driver::width(str + from, to - from);
            if (at + wide >= left)
                Fl_Xlib_Graphics_Driver::draw(str + from, to - from, static_cast<int>(at), y);
            at += wide;
            from = to;
        }
    }

    double width(const char* str, int n) override
    {
        if (n <= kPieceBytes)
            return Fl_Xlib_Graphics_Driver::width(str, n);
        double sum = 0;
        for (int from = 0; from < n;) {
            const int to = PieceEnd(str, from, n);
            sum += Fl_Xlib_Graphics_Driver::width(str + from, to - from);
            from = to;
        }
        return sum;
    }

private:
    // Where the piece that begins at `from` ends: never inside a character.
    static int PieceEnd(const char* str, int from, int n)
    {
        int to = std::min(n, from + kPieceBytes);
        while (to < n && to > from + 1 && (static_cast<unsigned char>(str[to]) & 0xC0) == 0x80)
            --to;
        return to;
    }

    // The columns where drawing can show on the line at `y`: the clip, or
    // the window when nothing clips.
    void VisibleColumns(int y, int& left, int& right)
    {
        const int height = std::max(1, Fl_Xlib_Graphics_Driver::height());
        const Fl_Window* window = Fl_Window::current();
        const int wide = window ? window->w() : 1 << 15;
        int X = 0, Y = 0, W = 0, H = 0;
        clip_box(0, y - height, wide, 2 * height, X, Y, W, H);
        left = X;
        right = X + W;
    }

    // Far below any limit in bytes, and narrow enough for 16 bits in pixels
    // even with glyphs 100 pixels wide.
    static constexpr int kPieceBytes = 256;
};

} // namespace

void DrawLongTextInPieces()
{
    // Never destroyed: the display may draw for as long as the program runs.
    static auto* const driver = new PiecewiseTextDriver;
    Fl_Display_Device* display = Fl_Display_Device::display_device();
    if (display->driver() == driver)
        return;
    display->driver(driver);
    if (Fl_Surface_Device::surface() == display)
        display->set_current();
}

} // namespace fltk_backend
