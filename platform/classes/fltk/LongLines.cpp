// Implements: LongLines.h, the memo's own drawing, layout, caret place and
// press on a view with a long line, through the public interface of the
// view and the LongLineView its toolkit line gives. Does not: reach into
// the toolkit, or measure text itself (LongLineView does, as the toolkit
// would).
//
// The view goes through every character of a line, asking each one's style,
// whenever it draws the line, measures it (for its scroll range: several
// times each time it keeps the caret in view) or finds a place on it: at a
// million characters, tens of milliseconds an action on FLTK 1.3 and
// seconds on FLTK 1.4, which shapes every run it measures. With a long line
// in view the memo draws the lines itself, measuring a line only as far as
// it shows, and keeps the caret in view measuring only up to the caret. A
// line is cut where the view would cut it: at tabs, at the selection's ends
// and where the toolkit line says, a tab reaching the next stop from the
// line's start.

#include "LongLines.h"

#include <FL/Fl.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace fltk_backend::long_lines {
namespace {

struct FreeText {
    void operator()(char* text) const { std::free(text); }
};
using LineText = std::unique_ptr<char, FreeText>;

LineText TextOf(const LongLineView& view, int start, int end)
{
    return LineText(view.view.buffer()->text_range(start, end));
}

// One run of a line as the view cuts it: bytes [from, to), `wide` pixels
// from `x` (relative to the line's start).
struct Run {
    int from;
    int to;
    int x;
    int wide;
    bool tab;
    bool selected;
};

// Goes through the runs of `n` bytes of a line starting at buffer position
// `lineStart`, calling `each` until it returns false; where the line ends
// (its width walked). The font is the view's, set.
template <class Each>
int WalkRuns(LongLineView& view, const char* text, int lineStart, int n, int selectedFrom, int selectedTo,
             Each&& each)
{
    const int tab = std::max(1, static_cast<int>(view.view.col_to_x(view.view.buffer()->tab_distance())));
    int x = 0;
    for (int from = 0; from < n;) {
        const bool selected = from >= selectedFrom && from < selectedTo;
        if (text[from] == '\t') {
            const int wide = (x / tab + 1) * tab - x;
            if (!each(Run{from, from + 1, x, wide, true, selected}))
                return x;
            x += wide;
            ++from;
            continue;
        }
        const int limit = selected ? std::min(n, selectedTo) : (from < selectedFrom ? std::min(n, selectedFrom) : n);
        int to = view.RunEnd(text, lineStart, from, limit);
        if (const void* nextTab = std::memchr(text + from, '\t', static_cast<std::size_t>(to - from)))
            to = static_cast<int>(static_cast<const char*>(nextTab) - text);
        const int wide = view.Width(text + from, to - from);
        if (!each(Run{from, to, x, wide, false, selected}))
            return x;
        x += wide;
        from = to;
    }
    return x;
}

int WidthOf(LongLineView& view, const char* text, int lineStart, int n)
{
    return WalkRuns(view, text, lineStart, n, 0, 0, [](const Run&) { return true; });
}

// The visible line that holds `position`, or -1.
int VisibleLineOf(const LongLineView& view, int position)
{
    for (int line = 0; line < view.VisibleLines(); ++line) {
        const int start = view.LineStart(line);
        if (start >= 0 && position >= start && position <= start + view.LineLength(line))
            return line;
    }
    return -1;
}

// The widest visible line, as the view measures it for its scroll range.
int LongestVisibleLine(LongLineView& view)
{
    int longest = 0;
    for (int line = 0; line < view.VisibleLines(); ++line) {
        const int start = view.LineStart(line);
        if (start < 0)
            continue;
        const int length = view.LineLength(line);
        longest = std::max(longest, WidthOf(view, TextOf(view, start, start + length).get(), start, length));
    }
    return longest;
}

// Where the view scrolls sideways from `offset` to keep the caret in view,
// as its own does; false when it would scroll up or down, left to it.
bool CaretInViewSideways(LongLineView& view, int& offset)
{
    const int line = VisibleLineOf(view, view.view.insert_position());
    const int visible = view.VisibleLines();
    // On the bottom line, seen only in part, the view scrolls down.
    if (line < 0 || (visible >= 2 && line >= visible - 1))
        return false;
    int x = 0, y = 0;
    CaretPlace(view, view.view.insert_position(), x, y);
    x += view.HorizontalOffset() - offset;
    int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    view.TextArea(areaX, areaY, areaW, areaH);
    if (x > areaX + areaW)
        offset += x - (areaX + areaW);
    else if (x < areaX)
        offset += x - areaX;
    return true;
}

// Where a press at `x` (in the window) puts the caret on a line of
// `length` bytes from `start`, as the view puts it: within the run under
// `x` as the toolkit line places it (on a tab, before it or at the nearer
// side), at the line's end past it.
int CaretPlaceAt(LongLineView& view, int start, int length, int x)
{
    int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    view.TextArea(areaX, areaY, areaW, areaH);
    const int target = x - (areaX - view.HorizontalOffset());
    const LineText chars = TextOf(view, start, start + length);
    const char* text = chars.get();
    int found = length;
    WalkRuns(view, text, start, length, 0, 0, [&](const Run& run) {
        if (run.x + run.wide <= target)
            return true;
        if (run.tab)
            found = view.PressRoundsToNearest() && run.x + run.wide - target < target - run.x ? run.to : run.from;
        else
            found = run.from + view.PlaceIn(text + run.from, run.to - run.from, target - run.x);
        return false;
    });
    return found;
}

} // namespace

bool LongLineInView(const LongLineView& view)
{
    if (!view.view.buffer() || !view.Plain())
        return false;
    for (int line = 0; line < view.VisibleLines(); ++line)
        if (view.LineStart(line) >= 0 && view.LineLength(line) > kLongLineBytes)
            return true;
    return false;
}

bool CaretPlace(LongLineView& view, int position, int& x, int& y)
{
    const int line = VisibleLineOf(view, position);
    if (line < 0)
        return false;
    int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    view.TextArea(areaX, areaY, areaW, areaH);
    const int start = view.LineStart(line);
    const LineText chars = TextOf(view, start, position);
    x = areaX - view.HorizontalOffset() + WidthOf(view, chars.get(), start, position - start);
    y = areaY + line * view.LineHeight();
    return true;
}

bool DrawView(LongLineView& view)
{
    if (!LongLineInView(view))
        return false;
    Fl_Text_Display& widget = view.view;
    int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    view.TextArea(areaX, areaY, areaW, areaH);
    Fl_Text_Buffer& buffer = *widget.buffer();
    const bool focused = Fl::focus() == &widget;
    Fl_Color plain = widget.color();
    Fl_Color selectedBackground =
        focused ? widget.selection_color() : fl_color_average(widget.color(), widget.selection_color(), 0.4f);
    Fl_Color text = widget.textcolor();
    Fl_Color selectedText = fl_contrast(widget.textcolor(), selectedBackground);
    if (!widget.active_r()) {
        plain = fl_inactive(plain);
        selectedBackground = fl_inactive(selectedBackground);
        text = fl_inactive(text);
        selectedText = fl_inactive(selectedText);
    }
    int selectionStart = 0, selectionEnd = 0;
    if (!buffer.selection_position(&selectionStart, &selectionEnd))
        selectionStart = selectionEnd = 0;
    const bool anySelection = selectionEnd > selectionStart;

    fl_push_clip(widget.x(), widget.y(), widget.w(), widget.h());
    fl_draw_box(widget.box(), widget.x(), widget.y(), widget.w(), widget.h(), plain);
    fl_push_clip(areaX, areaY, areaW, areaH);
    fl_font(widget.textfont(), widget.textsize());
    const int lineHeight = view.LineHeight();
    const int origin = areaX - view.HorizontalOffset();
    const int right = areaX + areaW;
    // A rectangle kept within the area: X takes 16-bit coordinates.
    auto fill = [&](Fl_Color color, int x, int y, int w) {
        const int from = std::max(x, areaX - 1);
        const int to = std::min(x + w, right + 1);
        if (to > from) {
            fl_color(color);
            fl_rectf(from, y, to - from, lineHeight);
        }
    };
    for (int line = 0; line < view.VisibleLines(); ++line) {
        const int start = view.LineStart(line);
        if (start < 0)
            continue;
        const int length = view.LineLength(line);
        const int y = areaY + line * lineHeight;
        const LineText chars = TextOf(view, start, start + length);
        const int end = WalkRuns(view, chars.get(), start, length, selectionStart - start, selectionEnd - start,
                                 [&](const Run& run) {
                                     const int x = origin + run.x;
                                     if (x >= right)
                                         return false;
                                     if (x + run.wide < areaX)
                                         return true;
                                     fill(run.selected ? selectedBackground : plain, x, y, run.wide);
                                     if (!run.tab) {
                                         fl_color(run.selected ? selectedText : text);
                                         view.Draw(chars.get() + run.from, run.to - run.from, x,
                                                   y + lineHeight - fl_descent());
                                     }
                                     return true;
                                 });
        // Past the end a line shows as its line break does: selected or not.
        const int lineEnd = start + length;
        const bool breakSelected = anySelection && lineEnd >= selectionStart && lineEnd < selectionEnd;
        if (origin + end < right)
            fill(breakSelected ? selectedBackground : plain, origin + end, y, right - origin - end);
    }
    fl_pop_clip();
    // The caret as the view draws it: with the keyboard, and no selection.
    const int caret = widget.insert_position();
    int caretX = 0, caretY = 0;
    if (!anySelection && focused && view.CaretShown() && CaretPlace(view, caret, caretX, caretY)) {
        fl_push_clip(areaX - 3, areaY, areaW + 6, areaH);
        view.DrawCaret(caretX, caretY);
        fl_pop_clip();
    }
    fl_pop_clip();
    view.Drawn();
    return true;
}

bool KeepLayout(LongLineView& view)
{
    if (!LongLineInView(view))
        return false;
    fl_font(view.view.textfont(), view.view.textsize());
    // A new font's line height is the view's to lay out.
    if (fl_height() != view.LineHeight())
        return false;
    int& offset = view.HorizontalOffset();
    int wanted = view.HorizontalOffsetAsked(); // as scroll() asked, or where the view is
    if (view.CaretToBeShown() && !CaretInViewSideways(view, wanted))
        return false;
    view.CaretToBeShown() = 0;
    if (wanted > 0) {
        int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
        view.TextArea(areaX, areaY, areaW, areaH);
        wanted = std::min(wanted, LongestVisibleLine(view) - areaW);
    }
    wanted = std::max(0, wanted);
    if (wanted != offset) {
        offset = wanted;
        view.view.redraw();
    }
    view.HorizontalOffsetAsked() = offset;
    return true;
}

bool Press(LongLineView& view)
{
    Fl_Text_Display& widget = view.view;
    int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    view.TextArea(areaX, areaY, areaW, areaH);
    const int x = Fl::event_x(), y = Fl::event_y();
    if (Fl::event_button() != FL_LEFT_MOUSE || Fl::event_state(FL_SHIFT) || Fl::event_clicks() || x < areaX ||
        y < areaY || x >= areaX + areaW || y >= areaY + areaH || !LongLineInView(view))
        return false;
    const int line = (y - areaY) / std::max(1, view.LineHeight());
    if (line >= view.VisibleLines())
        return false;
    const int start = view.LineStart(line);
    const int length = start < 0 ? 0 : view.LineLength(line);
    if (length <= kLongLineBytes)
        return false;
    fl_font(widget.textfont(), widget.textsize());
    const int position = start + CaretPlaceAt(view, start, length, x);
    // What the view's own press does, with no selection to extend.
    if (widget.active_r() && widget.window())
        widget.window()->cursor(FL_CURSOR_INSERT);
    if (Fl::focus() != &widget) {
        Fl::focus(&widget);
        widget.handle(FL_FOCUS);
    }
    view.PressedAt(position);
    widget.buffer()->unselect();
    widget.insert_position(position);
    widget.show_insert_position();
    return true;
}

} // namespace fltk_backend::long_lines
