// Assumes FLTK 1.4: 1.4.3 (Debian 13), built with X11 and Wayland and
// drawing with Cairo and Pango; built only when CMake finds a 1.4 toolkit
// (ToolkitInternals13.cpp is FLTK 1.3's).
// Implements: what ToolkitInternals.h offers, through the toolkit's
// private and protected members and its internal X declarations: the
// options, the display handed over, long lines in pieces through the view's
// styles, scaling, the growing buffer, the view (and, with a long line in
// view, what LongLines.cpp needs of it: its protected state, its runs cut
// and measured as it cuts and measures them, each run's width kept), redo,
// the selection window and the X input context. Does not: make X requests;
// it reads one of the toolkit's X variables, lends out another (its input
// context) and clears a third (whether it places the pre-edit). Nor a
// drawing driver of our own: the toolkit's drivers are no longer public.

#include "ToolkitInternals.h"
#include "LongLines.h"

// The window the toolkit owns selections with is one of its internals.
#define FL_INTERNALS
#include <FL/Fl.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>
#include <FL/platform.H>

#include <X11/X.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
        values[Fl::OPTION_FNFC_USES_ZENITY] = 1;
        values[Fl::OPTION_FNFC_USES_KDIALOG] = 1;
        values[Fl::OPTION_PRINTER_USES_GTK] = 1;
        values[Fl::OPTION_SHOW_SCALING] = 1;
        values[Fl::OPTION_SIMPLE_ZOOM_SHORTCUT] = 0;
        *OptionsReadFlag() = 1;
    }
};

// Set when the library is loaded: before the first window, message box or
// focus change can ask for an option.
const BuiltInOptions builtInOptions;

// --- The editor's view -------------------------------------------------------
// The view's protected members this toolkit line alone has or uses, beside
// those both lines share.
struct TextViewMembers : view_members::SharedTextViewMembers {
    static bool NeedsLayout(const Fl_Text_Display& view) { return view.*&TextViewMembers::display_needs_recalc_; }
    static bool& LayoutDue(Fl_Text_Display& view) { return view.*&TextViewMembers::display_needs_recalc_; }
    static const Fl_Text_Buffer* Styles(const Fl_Text_Display& view) { return view.*&TextViewMembers::mStyleBuffer; }
    static bool Unwrapped(const Fl_Text_Display& view)
    {
        return !(view.*&TextViewMembers::mContinuousWrap) && !(view.*&TextViewMembers::mLineNumWidth);
    }
};

} // namespace

void HandDisplayToToolkit(Display* display)
{
    fl_x11_use_display(display);
}

// Each view draws its long lines in pieces itself (TextPieces).
void DrawLongTextInPieces() {}

PositionSearch::PositionSearch() = default;
PositionSearch::~PositionSearch() = default;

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

namespace {

// The memo's styles, by the view they are given to.
std::unordered_map<const Fl_Text_Display*, const Fl_Text_Buffer*>& MemoStyles()
{
    static std::unordered_map<const Fl_Text_Display*, const Fl_Text_Buffer*> styles;
    return styles;
}

} // namespace

// Once the text has a line longer than a few pieces: a style for each byte of the text, two
// styles that look the same taking turns every kPiece bytes of the text's
// position, kept so about every edit. Runs away from the latest edits may
// come out longer where edits met, but never more than a few pieces: each
// edit restyles a piece either side. Until then the view has no styles, and
// a text of short lines costs no more memory than its bytes.
struct TextPieces::State {
    State(Fl_Text_Display& view, GrowingTextBuffer& text) : view(view), text(text)
    {
        styles.canUndo(0);
        text.add_modify_callback(&State::Modified, this);
    }

    ~State()
    {
        MemoStyles().erase(&view);
        text.remove_modify_callback(&State::Modified, this);
    }

    static char StyleAt(int position) { return static_cast<char>('A' + ((position / kPiece) & 1)); }

    // The styles from `from` for `count` bytes of text, in place of the
    // `replaced` styles there were.
    void Restyle(int from, int replaced, int count)
    {
        pattern.clear();
        for (int at = from; at < from + count; ++at)
            pattern += StyleAt(at);
        if (replaced == 0 && from == styles.length())
            styles.Append({}, pattern);
        else
            styles.replace(from, from + replaced, pattern.c_str(), count);
        // A whole text's styles are built here at once: not kept beside the styles.
        if (pattern.capacity() > kKeptPattern)
            std::string().swap(pattern);
    }

    // Whether a line from the one holding `from` to the one holding `to` is long.
    bool LongLineBetween(int from, int to) const
    {
        for (int start = text.line_start(from); start <= to;) {
            const int end = text.line_end(start);
            if (end - start > kLongLine)
                return true;
            if (end >= text.length())
                break;
            start = end + 1;
        }
        return false;
    }

    void Activate()
    {
        active = true;
        Restyle(0, 0, text.length());
        view.highlight_data(&styles, table, 2, 'A', nullptr, nullptr);
        MemoStyles()[&view] = &styles;
    }

    // Back to no styles, their memory given back, once the text is too short
    // for a long line or was replaced whole by one without any. (A long line
    // edited away inside a long text keeps the styles: finding that out
    // would mean reading the whole text at every edit.)
    void Deactivate()
    {
        active = false;
        view.highlight_data(&NoStyles(), table, 2, 'A', nullptr, nullptr);
        MemoStyles().erase(&view);
        styles.Replace("");
        std::string().swap(pattern);
    }

    // The view keeps a style buffer once it has had one: this one, empty and
    // never destroyed, when the memo's are gone. Its byte at any place is
    // the no-style byte, which the view draws in its own font.
    static Fl_Text_Buffer& NoStyles()
    {
        static auto* const none = new Fl_Text_Buffer(0, 0);
        return *none;
    }

    static void Modified(int position, int inserted, int deleted, int, const char*, void* data)
    {
        auto& self = *static_cast<State*>(data);
        if (inserted == 0 && deleted == 0)
            return;
        if (!self.active) {
            if (self.LongLineBetween(position, position + inserted))
                self.Activate();
            return;
        }
        const int length = self.text.length();
        const bool replacedWhole = position == 0 && inserted == length;
        if (length <= kLongLine || (replacedWhole && !self.LongLineBetween(0, length))) {
            self.Deactivate();
            return;
        }
        if (deleted == 0 && position + inserted == length && position == self.styles.length()) {
            self.Restyle(position, 0, inserted); // appended: the pattern goes on as it was
            return;
        }
        // The window of text restyled, [from, to) after the edit, was
        // [from, to - inserted + deleted) before it.
        const int from = std::max(0, position - kPiece);
        const int to = std::min(length, position + inserted + kPiece);
        const int replaced = std::min(self.styles.length(), to - inserted + deleted) - from;
        self.Restyle(from, std::max(0, replaced), to - from);
    }

    Fl_Text_Display& view;
    GrowingTextBuffer& text;
    GrowingTextBuffer styles;
    Fl_Text_Display::Style_Table_Entry table[2] = {};
    std::string pattern;
    bool active = false;

    static constexpr int kPiece = 256;
    static constexpr std::size_t kKeptPattern = 64 * 1024;
    // Far below where the widths wrap. The view finds the character under
    // the mouse by measuring every prefix of a run in turn, so a run of a
    // thousand characters already takes a click tens of milliseconds: a line
    // longer than a piece is long.
    static constexpr int kLongLine = kPiece;
};

TextPieces::TextPieces(Fl_Text_Display& view, GrowingTextBuffer& text) : state_(new State(view, text)) {}

TextPieces::~TextPieces()
{
    Detach();
}

void TextPieces::Font(Fl_Font face, Fl_Fontsize size, Fl_Color color)
{
    if (!state_)
        return;
    for (auto& entry : state_->table)
        entry = {color, face, size, 0, 0};
    if (!state_->active)
        return;
    // The view measures its lines by the styles' fonts when it is given them.
    state_->view.highlight_data(&state_->styles, state_->table, 2, 'A', nullptr, nullptr);
    state_->view.redraw();
}

void TextPieces::Detach()
{
    if (!state_)
        return;
    // The view keeps a style buffer to the end of its life: one that is never
    // destroyed, and empty, in place of ours.
    if (state_->active)
        state_->view.highlight_data(&State::NoStyles(), state_->table, 0, 'A', nullptr, nullptr);
    delete state_;
    state_ = nullptr;
}

// --- Long lines in the view --------------------------------------------------
// The view measures a run of text by having Pango shape it: for the
// styles' runs of a line of a million characters, over a second at every
// action, as it lays itself out, draws, and finds the character under a
// click. With a long line in view the memo's own code takes over
// (LongLines.cpp), cutting the line where the view does (at the styles'
// changes too) and measuring each run as the view would, but each run once:
// its width is kept, by its bytes and font, so that the width from a line's
// start is a sum of kept widths, and a line shaped once is measured again
// by additions. The characters' own advances do not add up to that width
// (kerning and ligatures: a run of 256 random letters is 5 pixels narrower
// shaped than its advances added up), and the memo is to look as the view
// does, so the runs' shaped widths are what is kept.

namespace {

// The shaped widths of runs, by a hash of their bytes and their font and
// size: two runs that hash alike are taken to be the same run (a chance of
// about one in 2^64 for each pair).
class RunWidths {
public:
    int Of(const char* text, int n)
    {
        const std::size_t key = std::hash<std::string_view>{}(std::string_view(text, static_cast<std::size_t>(n))) ^
                                (static_cast<std::size_t>(fl_font()) * 0x9E3779B97F4A7C15ull) ^
                                (static_cast<std::size_t>(fl_size()) << 48);
        const auto known = widths_.find(key);
        if (known != widths_.end())
            return known->second;
        if (widths_.size() >= kMostKept)
            widths_.clear();
        const int wide = static_cast<int>(fl_width(text, n));
        widths_.emplace(key, wide);
        return wide;
    }

private:
    // Runs of a line of about 16 million characters (a few megabytes kept);
    // past that they are measured afresh.
    static constexpr std::size_t kMostKept = 1 << 16;
    std::unordered_map<std::size_t, int> widths_;
};

RunWidths& KeptWidths()
{
    static RunWidths widths;
    return widths;
}

class ViewInternals final : public view_members::SharedLongLineView {
public:
    using SharedLongLineView::SharedLongLineView;

    bool Plain() const override
    {
        if (!TextViewMembers::Unwrapped(view))
            return false;
        const Fl_Text_Buffer* styles = TextViewMembers::Styles(view);
        if (!styles)
            return true;
        const auto own = MemoStyles().find(&view);
        return own != MemoStyles().end() && own->second == styles;
    }

    // The view cuts where a character's style (its first byte's) changes.
    int RunEnd(const char* text, int lineStart, int from, int limit) override
    {
        const Fl_Text_Buffer* styles = TextViewMembers::Styles(view);
        if (!styles)
            return limit;
        const int styled = styles->length();
        auto styleAt = [&](int i) { return lineStart + i < styled ? *styles->address(lineStart + i) : '\0'; };
        const char first = styleAt(from);
        int i = from + CharacterLength(text[from]);
        while (i < limit && styleAt(i) == first)
            i += CharacterLength(text[i]);
        return std::min(i, limit);
    }

    int Width(const char* text, int n) override { return KeptWidths().Of(text, n); }

    void Draw(const char* text, int n, int x, int y) override { fl_draw(text, n, x, y); }
    bool PressRoundsToNearest() const override { return true; }

    // The boundary nearest to `x` (a press puts the caret between
    // characters), found by halving over the run's shaped prefixes.
    int PlaceIn(const char* text, int n, int x) override
    {
        ends_.clear();
        for (int i = 0; i < n;)
            ends_.push_back(i += CharacterLength(text[i]));
        ends_.back() = n;
        // The first character whose right edge is past `x`.
        std::size_t low = 0, high = ends_.size();
        while (low < high) {
            const std::size_t mid = (low + high) / 2;
            if (static_cast<int>(fl_width(text, ends_[mid])) > x)
                high = mid;
            else
                low = mid + 1;
        }
        if (low == ends_.size())
            return n;
        const int before = low == 0 ? 0 : ends_[low - 1];
        const int left = low == 0 ? 0 : static_cast<int>(fl_width(text, before));
        const int right = static_cast<int>(fl_width(text, ends_[low]));
        return right - x < x - left ? ends_[low] : before;
    }

private:
    static int CharacterLength(char lead)
    {
        return static_cast<unsigned char>(lead) < 0x80 ? 1 : std::max(1, fl_utf8len1(lead));
    }

    std::vector<int> ends_;
};

} // namespace

bool DrawViewWithLongLines(Fl_Text_Display& view)
{
    ViewInternals inside(view);
    return long_lines::DrawView(inside);
}

bool PressOnLongLine(Fl_Text_Display& view)
{
    ViewInternals inside(view);
    return long_lines::Press(inside);
}

// The view's resize only asks for a layout, which it does as it draws;
// its modify callback keeps the visible lines' starts and the count of
// lines itself, so lines come or gone leave a layout to the memo too.
void ViewLayout::Resize(Fl_Text_Display& view, int x, int y, int w, int h)
{
    const bool sameSize = x == view.x() && y == view.y() && w == view.w() && h == view.h();
    ViewInternals inside(view);
    if (sameSize && !viewsOwnDue_ && TextViewMembers::TopLineAsked(view) == TextViewMembers::TopLine(view) &&
        long_lines::KeepLayout(inside))
        return;
    view.Fl_Text_Display::resize(x, y, w, h);
    if (!sameSize)
        viewsOwnDue_ = true;
}

// With a long line in view, the memo's way unless the view has a new size
// (or has not laid itself out yet) or the caret is to be brought into view
// up or down. A scroll up or down that scroll() asked for (the program's
// lines brought into view) moves the lines' starts, measuring nothing,
// where the view would measure its longest line more than once; one the
// view would have to keep within the text is the view's own.
void ViewLayout::BeforeDrawing(Fl_Text_Display& view)
{
    if (!TextViewMembers::LayoutDue(view))
        return;
    ViewInternals inside(view);
    if (!viewsOwnDue_ && long_lines::LongLineInView(inside)) {
        const int asked = TextViewMembers::TopLineAsked(view);
        const int lowest = std::max(1, TextViewMembers::Newlines(view) + 2 - TextViewMembers::VisibleLines(view));
        if (asked != TextViewMembers::TopLine(view) && asked >= 1 && asked <= lowest) {
            TextViewMembers::TopLineTo(view, asked);
            view.redraw();
        }
        if (asked == TextViewMembers::TopLine(view) && long_lines::KeepLayout(inside)) {
            TextViewMembers::LayoutDue(view) = false;
            return;
        }
    }
    view.recalc_display();
    TextViewMembers::LayoutDue(view) = false;
    viewsOwnDue_ = false;
}

// The view hands the wheel to its scroll bars, which take it only while
// they are shown: the memo shows none, so here the wheel did nothing.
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
    TextViewMembers::DragType(view) = Fl_Text_Display::DRAG_NONE;
    view.buffer()->unselect();
    view.insert_position(TextViewMembers::CaretPositionAt(view, x, y));
}

// The view takes a press outside its text area only while it is dragging:
// marked so, the press goes on as one on the text, and ends the drag as
// every press does when the button is let go.
// The view lays itself out when it is first drawn: until then its text area
// is empty and its line height nought, and a press it took as one on the
// text would divide by that height. A press that comes first (a click the
// moment the window is shown, on a busy machine or while an input method
// is being joined to the window) lays the view out now, and lands on the
// text it was made on.
void TakePressInTextMargin(Fl_Text_Display& view)
{
    if (Fl::event_button() != FL_LEFT_MOUSE || !Fl::event_inside(&view))
        return;
    if (TextViewMembers::NeedsLayout(view))
        view.recalc_display();
    if (TextViewMembers::LineHeight(view) <= 0 || TextViewMembers::InTextArea(view, Fl::event_x(), Fl::event_y()))
        return;
    TextViewMembers::Dragging(view) = 1;
}

void EndTextDragNotBegun(Fl_Text_Display&) {}

bool ReleaseEndsDragShort(Fl_Text_Display&)
{
    return false;
}

bool UndoAvailable(const Fl_Text_Buffer& buffer, bool /*userEdited*/)
{
    return buffer.can_undo();
}

// --- The input method's spot -------------------------------------------------

// The view tells the input method itself as it draws the caret.
void TellInputMethodWhereTheCaretIs(Fl_Text_Display&) {}

bool CaretPlaceInView(Fl_Text_Display& view, int& x, int& y)
{
    // The view's own measures a long line from its start.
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
    // Drawn again whole, as exposed: damage to all of it has 1.4's view lay
    // itself out again as it draws, keeping the scroll within the longest line.
    view.clear_damage(FL_DAMAGE_EXPOSE);
}

} // namespace fltk_backend

// The X screen driver's one input context, and whether that context has
// the server draw the pre-edit over the caret (which the view then tells it
// the place of), static members exported under the class's name (as 1.4.3
// has them); the class's header is among the toolkit's private ones, so
// only these members are named here.
class Fl_X11_Screen_Driver {
public:
    static XIC xim_ic;
    static char fl_is_over_the_spot;
};

namespace fltk_backend {

XIC& ToolkitInputContext()
{
    return Fl_X11_Screen_Driver::xim_ic;
}

void StopToolkitPlacingPreedit()
{
    Fl_X11_Screen_Driver::fl_is_over_the_spot = 0;
}

// --- Redo -------------------------------------------------------------------

bool ToolkitRedoes()
{
    return true;
}

bool RedoEdit(Fl_Text_Buffer& buffer, int& caret)
{
    return buffer.redo(&caret) != 0;
}

// --- Scaling ----------------------------------------------------------------

// The toolkit takes its factor from Xft.dpi once, when the display opens;
// the program reads the density afresh for each window, so a window opened
// after the user changed it follows the change, and the toolkit is told.
int DpiLeftAfterToolkitScaling(int screenDpi)
{
    const float factor = static_cast<float>(screenDpi) / 96.0f;
    if (Fl::screen_scale(0) != factor)
        Fl::screen_scale(0, factor);
    return 96;
}

double PixelsPerToolkitUnit()
{
    return Fl::screen_scale(0);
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
