// Assumes FLTK 1.3: 1.3.8 (Debian 12) and 1.3.11 (Debian 13); built only
// when CMake finds a 1.3 toolkit (ToolkitInternals14.cpp is FLTK 1.4's).
// Implements: what ToolkitInternals.h offers, through the toolkit's
// private and protected members and its internal X declarations: the
// options, the display handed over, long text drawn in pieces and measured
// from kept advances by a driver of our own (which hands each piece past
// ASCII, with the toolkit's current Xft font, to x11/FontFallback for the
// characters that font lacks), the growing buffer, the view (and, with a
// long line in view, what LongLines.cpp needs of it to draw it, lay it out
// after edits and caret moves and take a plain click: its protected state
// and its runs measured and drawn through the driver), the input method's
// spot and input context, the selection window. Does not: make X requests;
// it reads two of the toolkit's X variables and lends out a third (its
// input context).

#include "ToolkitInternals.h"
#include "LongLines.h"
#include "x11/FontFallback.h"
#include "x11/InputMethod.h"

// The window the toolkit owns selections with is one of its internals.
#define FL_INTERNALS
#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>
#include <FL/fl_utf8.h>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <X11/X.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <unordered_map>

// After the toolkit's headers, which it includes too, as this file has them.
#include "TextViewMembers.h"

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
// for the start of the drawing wraps the same way. Drawn in pieces, every
// figure stays small; pieces wholly outside the clip are not sent at all.
//
// Measuring is the other cost: the view measures a line from its start
// whenever it draws, places the caret or finds the character under the
// mouse, and for the last it measures every prefix of the run in turn. The
// font library's width of a string is the sum of its glyphs' whole-pixel
// advances, so each font's advances are kept per character and a width is
// added up from them, with no request to the font library once a character
// has been seen; and while the view searches for the character under the
// mouse (PositionSearch), a width that extends the one before by a
// character is that one plus the character.

// One font's advances, per character, asked of the font library once each.
class Advances {
public:
    Advances(Fl_Font face, Fl_Fontsize size) : face_(face), size_(size) { ascii_.fill(kUnknown); }

    bool Of(Fl_Font face, Fl_Fontsize size) const { return face == face_ && size == size_; }

    // The width of `n` bytes, decoded as the font library decodes them.
    template <class Measure>
    double Sum(const char* str, int n, Measure&& measure)
    {
        double sum = 0;
        const char* const end = str + n;
        for (const char* p = str; p < end;) {
            const auto byte = static_cast<unsigned char>(*p);
            if (byte < 0x80) {
                double& advance = ascii_[byte];
                if (advance == kUnknown)
                    advance = measure(byte);
                sum += advance;
                ++p;
                continue;
            }
            int length = 1;
            const unsigned character = fl_utf8decode(p, end, &length);
            p += std::max(1, length);
            const auto known = others_.find(character);
            if (known != others_.end()) {
                sum += known->second;
                continue;
            }
            const double advance = measure(character);
            others_.emplace(character, advance);
            sum += advance;
        }
        return sum;
    }

private:
    static constexpr double kUnknown = -1;
    Fl_Font face_;
    Fl_Fontsize size_;
    std::array<double, 128> ascii_;
    std::unordered_map<unsigned, double> others_;
};

class PiecewiseTextDriver final : public Fl_Xlib_Graphics_Driver {
public:
    void draw(const char* str, int n, int x, int y) override
    {
        if (n <= kPieceBytes) {
            DrawPiece(str, n, x, y);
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
            const double wide = Measured(str + from, to - from);
            if (at + wide >= left)
                DrawPiece(str + from, to - from, static_cast<int>(at), y);
            at += wide;
            from = to;
        }
    }

    double width(const char* str, int n) override
    {
        if (n <= 0 || !font_descriptor())
            return Fl_Xlib_Graphics_Driver::width(str, n);
        if (searching_ && str == extended_.str && n > extended_.n && n - extended_.n <= 4 &&
            extended_.face == Face() && extended_.size == Size()) {
            extended_.width += Measured(str + extended_.n, n - extended_.n);
            extended_.n = n;
            return extended_.width;
        }
        const double wide = Measured(str, n);
        extended_ = {str, n, wide, Face(), Size()};
        return wide;
    }

    // While the view looks for the character under the mouse: see above.
    void Searching(bool on)
    {
        searching_ = on;
        extended_ = {};
    }

    double width(unsigned int c) override
    {
        if (c < 0x80)
            return Fl_Xlib_Graphics_Driver::width(c);
        char utf8[4];
        double wide = 0;
        if (WidthWithFallback(CurrentXftFont(), utf8, fl_utf8encode(c, utf8), wide))
            return wide;
        return Fl_Xlib_Graphics_Driver::width(c);
    }

private:
    // The font and size set now (the driver's own setter hides the toolkit's getters).
    Fl_Font Face() { return Fl_Graphics_Driver::font(); }
    Fl_Fontsize Size() { return Fl_Graphics_Driver::size(); }

    // The one place a piece of text reaches the font library to be drawn.
    // The toolkit draws a string in one font: what that font lacks is drawn
    // in a font that has it (x11/FontFallback).
    void DrawPiece(const char* str, int n, int x, int y)
    {
        if (!MayNeedFallback(str, n) || !DrawWithFallback(CurrentXftFont(), str, n, x, y, Fl_Graphics_Driver::color()))
            Fl_Xlib_Graphics_Driver::draw(str, n, x, y);
    }

    // The one place a character's advance is asked of the font library:
    // measured in the font it is drawn in, as width(unsigned) does.
    double AdvanceOf(unsigned character) { return width(character); }

    // The font the toolkit opened for the current face and size, one of its internals.
    static _XftFont* CurrentXftFont() { return static_cast<_XftFont*>(fl_xftfont); }

    double Measured(const char* str, int n)
    {
        return AdvancesOfCurrentFont().Sum(str, n, [this](unsigned character) { return AdvanceOf(character); });
    }

    Advances& AdvancesOfCurrentFont()
    {
        if (current_ && current_->Of(Face(), Size()))
            return *current_;
        for (auto& known : fonts_)
            if (known.Of(Face(), Size()))
                return *(current_ = &known);
        return *(current_ = &fonts_.emplace_back(Face(), Size()));
    }

public:
    // Where the piece that begins at `from` ends: never inside a character.
    static int PieceEnd(const char* str, int from, int n)
    {
        int to = std::min(n, from + kPieceBytes);
        while (to < n && to > from + 1 && (static_cast<unsigned char>(str[to]) & 0xC0) == 0x80)
            --to;
        return to;
    }

private:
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

    // The last width measured, which the next may extend.
    struct Extended {
        const char* str = nullptr;
        int n = 0;
        double width = 0;
        Fl_Font face = 0;
        Fl_Fontsize size = 0;
    };

    std::deque<Advances> fonts_; // a font's entry stays where it is as others are added
    Advances* current_ = nullptr;
    bool searching_ = false;
    Extended extended_;
};

PiecewiseTextDriver& TextDriver()
{
    // Never destroyed: the display may draw for as long as the program runs.
    static auto* const driver = new PiecewiseTextDriver;
    return *driver;
}

// --- The editor's view -------------------------------------------------------
// The view's protected members this toolkit line alone has or uses, beside
// those both lines share.
struct TextViewMembers : view_members::SharedTextViewMembers {
    using SharedTextViewMembers::HorizontalOffset;
    static int HorizontalOffset(const Fl_Text_Display& view) { return view.*&TextViewMembers::mHorizOffset; }
    static int CaretStyle(const Fl_Text_Display& view) { return view.*&TextViewMembers::mCursorStyle; }
    static bool Plain(const Fl_Text_Display& view)
    {
        return !(view.*&TextViewMembers::mContinuousWrap) && !(view.*&TextViewMembers::mStyleBuffer) &&
               !(view.*&TextViewMembers::mLineNumWidth);
    }
};

} // namespace

void HandDisplayToToolkit(Display* display)
{
    fl_open_display(display);
}

void DrawLongTextInPieces()
{
    PiecewiseTextDriver* const driver = &TextDriver();
    Fl_Display_Device* display = Fl_Display_Device::display_device();
    if (display->driver() == driver)
        return;
    display->driver(driver);
    if (Fl_Surface_Device::surface() == display)
        display->set_current();
}

PositionSearch::PositionSearch()
{
    TextDriver().Searching(true);
}

PositionSearch::~PositionSearch()
{
    TextDriver().Searching(false);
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

// The view's own wheel scrolls up and down through its scroll bar, whose
// scroll keeps the sideways offset only within the lines then in view.
void ScrollByWheel(Fl_Text_Display& view, int notchesDown, int notchesRight)
{
    view_members::ScrollByWheel(view, notchesDown, notchesRight);
}

void ScrollToLastLine(Fl_Text_Display& view)
{
    const int lines = TextViewMembers::Newlines(view) + 1; // newline count + the line after the last one
    const int top = std::max(1, lines - TextViewMembers::WholeVisibleLines(view) + 1);
    if (top != TextViewMembers::TopLine(view))
        view.scroll(top, 0);
}

void PlaceCaretAt(Fl_Text_Display& view, int x, int y)
{
    const PositionSearch search;
    TextViewMembers::DragType(view) = Fl_Text_Display::DRAG_NONE;
    view.buffer()->unselect();
    view.insert_position(TextViewMembers::CaretPositionAt(view, x, y));
}

// --- Long lines in the view --------------------------------------------------
// The view goes through a long line character by character at every action
// (LongLines.cpp); with one in view, the memo's own code takes over,
// measuring and drawing a run of any length through the screen's driver,
// which adds up kept advances and draws only the pieces that show.

namespace {

class ViewInternals final : public view_members::SharedLongLineView {
public:
    using SharedLongLineView::SharedLongLineView;

    bool Plain() const override { return TextViewMembers::Plain(view); }

    // The view cuts a line at tabs and the selection only: the driver keeps
    // any run's width and drawing in bounds.
    int RunEnd(const char*, int, int, int limit) override { return limit; }
    int Width(const char* text, int n) override { return static_cast<int>(fl_width(text, n)); }
    void Draw(const char* text, int n, int x, int y) override { fl_draw(text, n, x, y); }
    bool PressRoundsToNearest() const override { return false; }

    // Before the character under `x`: measured a piece at a time up to that
    // character, then a character at a time.
    int PlaceIn(const char* text, int n, int x) override
    {
        int at = 0;
        int i = 0;
        for (int to; i < n; i = to) {
            to = PiecewiseTextDriver::PieceEnd(text, i, n);
            const int wide = static_cast<int>(fl_width(text + i, to - i));
            if (at + wide > x)
                break;
            at += wide;
        }
        while (i < n) {
            const int next = std::min(n, i + std::max(1, fl_utf8len1(text[i])));
            const int wide = static_cast<int>(fl_width(text + i, next - i));
            if (at + wide > x)
                return i;
            at += wide;
            i = next;
        }
        return n;
    }
};

} // namespace

bool DrawViewWithLongLines(Fl_Text_Display& view)
{
    ViewInternals inside(view);
    return long_lines::DrawView(inside);
}

void ViewLayout::Resize(Fl_Text_Display& view, int x, int y, int w, int h)
{
    const bool sameSize = x == view.x() && y == view.y() && w == view.w() && h == view.h();
    ViewInternals inside(view);
    if (sameSize && newlines_ == TextViewMembers::Newlines(view) &&
        TextViewMembers::TopLineAsked(view) == TextViewMembers::TopLine(view) && long_lines::KeepLayout(inside))
        return;
    view.Fl_Text_Display::resize(x, y, w, h);
    newlines_ = TextViewMembers::Newlines(view);
}

// The view lays itself out only when it is resized.
void ViewLayout::BeforeDrawing(Fl_Text_Display&) {}

bool PressOnLongLine(Fl_Text_Display& view)
{
    ViewInternals inside(view);
    return long_lines::Press(inside);
}

// The view takes a press outside its text area only while it is dragging:
// marked so, the press goes on as one on the text, and ends the drag as
// every press does when the button is let go.
// A view not yet laid out (no line height) leaves the press to the
// toolkit: taken as one on the text, it would divide by that height.
void TakePressInTextMargin(Fl_Text_Display& view)
{
    if (Fl::event_button() != FL_LEFT_MOUSE || !Fl::event_inside(&view) || TextViewMembers::LineHeight(view) <= 0 ||
        TextViewMembers::InTextArea(view, Fl::event_x(), Fl::event_y()))
        return;
    TextViewMembers::Dragging(view) = 1;
}

// The view's release is done with a click inside the selection before it
// comes to clearing the mark; and its Shift with a key or a click extends
// the selection only when the mark is a character drag's.
void EndTextDragNotBegun(Fl_Text_Display& view)
{
    if (TextViewMembers::DragType(view) != Fl_Text_Display::DRAG_START_DND)
        return;
    TextViewMembers::DragType(view) = Fl_Text_Display::DRAG_CHAR;
    TextViewMembers::Dragging(view) = 0;
}

bool ReleaseEndsDragShort(Fl_Text_Display& view)
{
    const int type = TextViewMembers::DragType(view);
    return type >= Fl_Text_Display::DRAG_CHAR && type <= Fl_Text_Display::DRAG_LINE &&
           TextViewMembers::InTextArea(view, Fl::event_x(), Fl::event_y());
}

bool UndoAvailable(const Fl_Text_Buffer&, bool userEdited)
{
    return userEdited;
}

// --- The input method's spot -------------------------------------------------

} // namespace fltk_backend

// The toolkit's own, exported but declared among its private headers only:
// where an over-the-spot input method draws its pre-edit text, in the
// window's coordinates, the point being the first character's baseline.
void fl_set_spot(int font, int size, int x, int y, int w, int h, Fl_Window* window);

// The toolkit's one input context, exported but declared nowhere public.
extern XIC fl_xim_ic;

namespace fltk_backend {

bool CaretPlaceInView(Fl_Text_Display& view, int& x, int& y)
{
    fl_font(view.textfont(), view.textsize());
    // The view's own measures the line up to the caret a character's style at a time.
    ViewInternals inside(view);
    return long_lines::LongLineInView(inside) ? long_lines::CaretPlace(inside, view.insert_position(), x, y)
                                              : view.position_to_xy(view.insert_position(), &x, &y) != 0;
}

void LineExtentInView(Fl_Text_Display& view, int& lineOrigin, int& areaLeft, int& areaRight)
{
    int y = 0, w = 0, h = 0;
    TextViewMembers::TextArea(view, areaLeft, y, w, h);
    lineOrigin = areaLeft - TextViewMembers::HorizontalOffset(view);
    areaRight = areaLeft + w;
}

void DrawViewCaret(Fl_Text_Display& view, int x, int y)
{
    TextViewMembers::DrawCaret(view, x, y);
}

void ScrollViewSidewaysTo(Fl_Text_Display& view, int offset)
{
    TextViewMembers::HorizontalOffset(view) = TextViewMembers::HorizontalOffsetAsked(view) = std::max(0, offset);
    view.damage(FL_DAMAGE_ALL);
}

XIC& ToolkitInputContext()
{
    return fl_xim_ic;
}

// The view never tells the input method where the caret is (the memo does,
// and not to a context of the program's: TellInputMethodWhereTheCaretIs).
void StopToolkitPlacingPreedit() {}

void TellInputMethodWhereTheCaretIs(Fl_Text_Display& view)
{
    int x = 0;
    int y = 0;
    if (Fl::focus() != &view || !view.window() || ProgramDrawsPreedit())
        return;
    if (!CaretPlaceInView(view, x, y))
        return;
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

// The toolkit listens to the root window's property changes (for the work
// area) and to nothing else there, from the moment its display is open.
long ToolkitRootWindowEvents()
{
    return PropertyChangeMask;
}

// --- A key handed over -------------------------------------------------------

int HandleKeyAs(int key, Fl_Window* window)
{
    // The current event's key and text live in the toolkit's public but
    // undocumented fields; they are put back once the key has been taken.
    static char noText[] = "";
    const int keyWas = Fl::e_keysym;
    char* const textWas = Fl::e_text;
    const int lengthWas = Fl::e_length;
    Fl::e_keysym = key;
    Fl::e_text = noText;
    Fl::e_length = 0;
    const int taken = Fl::handle_(FL_KEYBOARD, window);
    Fl::e_keysym = keyWas;
    Fl::e_text = textWas;
    Fl::e_length = lengthWas;
    return taken;
}

} // namespace fltk_backend
