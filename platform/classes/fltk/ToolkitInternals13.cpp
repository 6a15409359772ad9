// Assumes FLTK 1.3: 1.3.8 (Debian 12) and 1.3.11 (Debian 13); built only
// when CMake finds a 1.3 toolkit (ToolkitInternals14.cpp is FLTK 1.4's).
// Implements: what ToolkitInternals.h offers, through the toolkit's
// private and protected members and its internal X declarations: the
// options, the display handed over, long text drawn in pieces by a driver
// of our own, the growing buffer, the view, the input method's spot, the
// selection window. Does not:
// make X requests; it reads one of the toolkit's X variables.

#include "ToolkitInternals.h"

// The window the toolkit owns selections with is one of its internals.
#define FL_INTERNALS
#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cstring>

namespace fltk_backend {
namespace {

// --- The options -------------------------------------------------------------
// The toolkit reads its options from settings files the first time any of
// them is asked for (every focus change does), and writes those files back,
// creating them and their folders, when they lack the options. The program
// reads no setting and writes no file, so the options are the toolkit's
// built-in defaults, given before anything asks for them.

unsigned char* OptionsReadFlag();
unsigned char (*OptionValues())[Fl::OPTION_LAST];

// The options and the flag that says they have been read are private to the
// toolkit's class; naming them in an explicit instantiation is the one
// standard way to reach them.
template <unsigned char* Flag, unsigned char (*Values)[Fl::OPTION_LAST]>
struct ToolkitOptions {
    friend unsigned char* OptionsReadFlag() { return Flag; }
    friend unsigned char (*OptionValues())[Fl::OPTION_LAST] { return Values; }
};
template struct ToolkitOptions<&Fl::options_read_, &Fl::options_>;

struct BuiltInOptions {
    BuiltInOptions()
    {
        unsigned char (&values)[Fl::OPTION_LAST] = *OptionValues();
        values[Fl::OPTION_ARROW_FOCUS] = 0;
        values[Fl::OPTION_VISIBLE_FOCUS] = 1;
        values[Fl::OPTION_DND_TEXT] = 1;
        values[Fl::OPTION_SHOW_TOOLTIPS] = 1;
        values[Fl::OPTION_FNFC_USES_GTK] = 1;
        *OptionsReadFlag() = 1;
    }
};

// Set when the library is loaded: before the first window, message box or
// focus change can ask for an option.
const BuiltInOptions builtInOptions;

// --- Long text ---------------------------------------------------------------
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

// --- The editor's view -------------------------------------------------------
// The view's protected members, named through a class derived from it: a
// pointer to a member formed so is the view's own, and reaches that member
// in any view.
struct TextViewMembers : Fl_Text_Display {
    static int Newlines(const Fl_Text_Display& view) { return view.*&TextViewMembers::mNBufferLines; }
    static int VisibleLines(const Fl_Text_Display& view) { return view.*&TextViewMembers::mNVisibleLines; }
    static int TopLine(const Fl_Text_Display& view) { return view.*&TextViewMembers::mTopLineNum; }
    static int& DragType(Fl_Text_Display& view) { return view.*&TextViewMembers::dragType; }
    static int CaretPositionAt(const Fl_Text_Display& view, int x, int y)
    {
        return (view.*&TextViewMembers::xy_to_position)(x, y, CURSOR_POS);
    }
};

} // namespace

void HandDisplayToToolkit(Display* display)
{
    fl_open_display(display);
}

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

// --- The growing text buffer -------------------------------------------------

GrowingTextBuffer::GrowingTextBuffer() : Fl_Text_Buffer(0, kMinimumGap) {}

GrowingTextBuffer::~GrowingTextBuffer()
{
    ForgetUndo();
}

void GrowingTextBuffer::Append(std::string_view first, std::string_view text)
{
    const int added = static_cast<int>(first.size() + text.size());
    if (added == 0)
        return;
    mPreferredGapSize = std::max(kMinimumGap, length() / 2);
    const int at = mLength;
    call_predelete_callbacks(at, 0);
    if (added > mGapEnd - mGapStart)
        reallocate_with_gap(at, added + mPreferredGapSize);
    else if (at != mGapStart)
        move_gap(at);
    // An empty view may hold no pointer at all, which memcpy must not get.
    if (!first.empty())
        std::memcpy(mBuf + at, first.data(), first.size());
    if (!text.empty())
        std::memcpy(mBuf + at + first.size(), text.data(), text.size());
    mGapStart += added;
    mLength += added;
    update_selections(at, 0, added);
    mCursorPosHint = at + added;
    call_modify_callbacks(at, 0, added, 0, nullptr);
}

void GrowingTextBuffer::CopyTo(int start, int end, std::string& text) const
{
    text.reserve(text.size() + static_cast<std::size_t>(end - start));
    if (start < mGapStart)
        text.append(mBuf + start, static_cast<std::size_t>(std::min(end, mGapStart) - start));
    if (end > mGapStart) {
        const int from = std::max(start, mGapStart);
        text.append(mBuf + from + (mGapEnd - mGapStart), static_cast<std::size_t>(end - from));
    }
}

void GrowingTextBuffer::Replace(const char* text)
{
    Fl_Text_Buffer::text(text);
    ForgetUndo();
}

void GrowingTextBuffer::ForgetUndo()
{
    canUndo(0);
    canUndo(1);
}

// --- The editor's view -------------------------------------------------------

// The screen's driver draws every view in pieces.
TextPieces::TextPieces(Fl_Text_Display&, GrowingTextBuffer&) {}
TextPieces::~TextPieces() = default;
void TextPieces::Font(Fl_Font, Fl_Fontsize, Fl_Color) {}
void TextPieces::Detach() {}

void ScrollToLastLine(Fl_Text_Display& view)
{
    const int lines = TextViewMembers::Newlines(view) + 1; // newline count + the line after the last one
    const int visible = std::max(1, TextViewMembers::VisibleLines(view));
    const int top = std::max(1, lines - visible + 1);
    if (top != TextViewMembers::TopLine(view))
        view.scroll(top, 0);
}

void PlaceCaretAt(Fl_Text_Display& view, int x, int y)
{
    TextViewMembers::DragType(view) = Fl_Text_Display::DRAG_NONE;
    view.buffer()->unselect();
    view.insert_position(TextViewMembers::CaretPositionAt(view, x, y));
}

// --- The input method's spot -------------------------------------------------

} // namespace fltk_backend

// The toolkit's own, exported but declared among its private headers only:
// where an over-the-spot input method draws its pre-edit text, in the
// window's coordinates, the point being the first character's baseline.
void fl_set_spot(int font, int size, int x, int y, int w, int h, Fl_Window* window);

namespace fltk_backend {

void TellInputMethodWhereTheCaretIs(Fl_Text_Display& view)
{
    int x = 0;
    int y = 0;
    if (Fl::focus() != &view || !view.window() || !view.position_to_xy(view.insert_position(), &x, &y))
        return;
    fl_font(view.textfont(), view.textsize());
    fl_set_spot(view.textfont(), view.textsize(), x, y + fl_height() - fl_descent(), view.w(), view.h(),
                view.window());
}

// --- Redo -------------------------------------------------------------------

bool ToolkitRedoes()
{
    return false;
}

bool RedoEdit(Fl_Text_Buffer&, int&)
{
    return false;
}

// --- Scaling ----------------------------------------------------------------

int DpiLeftAfterToolkitScaling(int screenDpi)
{
    return screenDpi;
}

double PixelsPerToolkitUnit()
{
    return 1.0;
}

// --- The selection window ----------------------------------------------------

unsigned long ToolkitSelectionWindow()
{
    return fl_message_window;
}

} // namespace fltk_backend
