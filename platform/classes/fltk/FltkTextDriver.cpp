#include "FltkTextDriver.h"

#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace fltk_backend {
namespace {

// The toolkit draws a run of characters of one style as one string, and the
// font library sends that as one X request holding every glyph: a line of
// some hundred thousand characters makes a request the X library cannot
// send, and the connection is lost. Glyph positions in that request are
// also 16-bit, so text drawn further than 32767 pixels from the window's
// edge would land in the wrong place. Drawn in pieces, each request stays
// small, and pieces wholly outside the clip are never sent at all.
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
        VisibleSpan(y, left, right);
        // Xft advances are whole pixels, so the sum of the pieces' widths is
        // where the toolkit itself would put each of them.
        double at = x;
        for (int from = 0; from < n && at <= right;) {
            int to = std::min(n, from + kPieceBytes);
            while (to < n && to > from + 1 && (static_cast<unsigned char>(str[to]) & 0xC0) == 0x80)
                --to; // never cut a character in two
            const double width = Fl_Xlib_Graphics_Driver::width(str + from, to - from);
            if (at + width >= left)
                Fl_Xlib_Graphics_Driver::draw(str + from, to - from, static_cast<int>(at), y);
            at += width;
            from = to;
        }
    }

private:
    // The columns where drawing can show on the line at `y`: the clip, or
    // the window when nothing clips.
    void VisibleSpan(int y, int& left, int& right)
    {
        const int height = std::max(1, Fl_Xlib_Graphics_Driver::height());
        const Fl_Window* window = Fl_Window::current();
        const int wide = window ? window->w() : 1 << 15;
        int X = 0, Y = 0, W = 0, H = 0;
        clip_box(0, y - height, wide, 2 * height, X, Y, W, H);
        left = X;
        right = X + W;
    }

    // Small enough for any request, and short enough in pixels for the
    // 16-bit positions.
    static constexpr int kPieceBytes = 512;
};

} // namespace

void DrawLongTextInPieces()
{
    // Never destroyed: the display may draw as late as the program runs.
    static auto* const driver = new PiecewiseTextDriver;
    Fl_Display_Device* display = Fl_Display_Device::display_device();
    if (display->driver() == driver)
        return;
    display->driver(driver);
    if (Fl_Surface_Device::surface() == display)
        display->set_current();
}

} // namespace fltk_backend
