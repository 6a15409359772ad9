// Implements: the text view's protected members that FLTK 1.3 and 1.4 name
// and use alike, and what is made of them alone: the part of a
// LongLineView, the mouse wheel's scroll. Does
// not: anything one toolkit line has and the other has not; each internals
// file (ToolkitInternals13.cpp, ToolkitInternals14.cpp, the only ones that
// include this) adds those to what it derives from here.
#pragma once

#include "LongLines.h"

#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace fltk_backend::view_members {

// The view's protected members, named through a class derived from it: a
// pointer to a member formed so is the view's own, and reaches that member
// in any view.
struct SharedTextViewMembers : Fl_Text_Display {
    static int Newlines(const Fl_Text_Display& view) { return view.*&SharedTextViewMembers::mNBufferLines; }
    static int VisibleLines(const Fl_Text_Display& view) { return view.*&SharedTextViewMembers::mNVisibleLines; }
    static int TopLine(const Fl_Text_Display& view) { return view.*&SharedTextViewMembers::mTopLineNum; }
    static int& DragType(Fl_Text_Display& view) { return view.*&SharedTextViewMembers::dragType; }
    static int& DragStart(Fl_Text_Display& view) { return view.*&SharedTextViewMembers::dragPos; }
    static int& Dragging(Fl_Text_Display& view) { return view.*&SharedTextViewMembers::dragging; }
    static int LineHeight(const Fl_Text_Display& view) { return view.*&SharedTextViewMembers::mMaxsize; }
    // The lines the text area shows whole, at least one; the view's own count
    // takes in a line cut at the area's foot.
    static int WholeVisibleLines(const Fl_Text_Display& view)
    {
        const int height = LineHeight(view);
        const auto& area = view.*&SharedTextViewMembers::text_area;
        return height > 0 ? std::max(1, area.h / height) : std::max(1, VisibleLines(view));
    }
    static bool InTextArea(const Fl_Text_Display& view, int x, int y)
    {
        const auto& area = view.*&SharedTextViewMembers::text_area;
        return x >= area.x && y >= area.y && x < area.x + area.w && y < area.y + area.h;
    }
    static int CaretPositionAt(const Fl_Text_Display& view, int x, int y)
    {
        return (view.*&SharedTextViewMembers::xy_to_position)(x, y, CURSOR_POS);
    }
    static int LineStart(const Fl_Text_Display& view, int line)
    {
        return (view.*&SharedTextViewMembers::mLineStarts)[line];
    }
    static int LineLength(const Fl_Text_Display& view, int line)
    {
        return (view.*&SharedTextViewMembers::vline_length)(line);
    }
    static int& HorizontalOffset(Fl_Text_Display& view) { return view.*&SharedTextViewMembers::mHorizOffset; }
    // Moves the visible lines' starts to a new top line, measuring nothing.
    static void TopLineTo(Fl_Text_Display& view, int line)
    {
        (view.*&SharedTextViewMembers::offset_line_starts)(line);
    }
    // Where scroll() asks the view to go when it next lays itself out.
    static int& TopLineAsked(Fl_Text_Display& view) { return view.*&SharedTextViewMembers::mTopLineNumHint; }
    static int& HorizontalOffsetAsked(Fl_Text_Display& view) { return view.*&SharedTextViewMembers::mHorizOffsetHint; }
    static int CaretShown(const Fl_Text_Display& view) { return view.*&SharedTextViewMembers::mCursorOn; }
    static int& CaretOldY(Fl_Text_Display& view) { return view.*&SharedTextViewMembers::mCursorOldY; }
    static int& CaretToBeShown(Fl_Text_Display& view)
    {
        return view.*&SharedTextViewMembers::display_insert_position_hint;
    }
    static void TextArea(const Fl_Text_Display& view, int& x, int& y, int& w, int& h)
    {
        const auto& area = view.*&SharedTextViewMembers::text_area;
        x = area.x;
        y = area.y;
        w = area.w;
        h = area.h;
    }
    static void DrawCaret(Fl_Text_Display& view, int x, int y) { (view.*&SharedTextViewMembers::draw_cursor)(x, y); }
    // What the view keeps to redraw only what changed, as its own drawing leaves it.
    static void Drawn(Fl_Text_Display& view)
    {
        view.*&SharedTextViewMembers::damage_range1_start = -1;
        view.*&SharedTextViewMembers::damage_range1_end = -1;
        view.*&SharedTextViewMembers::damage_range2_start = -1;
        view.*&SharedTextViewMembers::damage_range2_end = -1;
    }
};

// The mouse wheel: three lines a notch up or down, the sideways scroll
// left as it is, however short the lines then in view: the view's own
// scroll keeps it only within the longest of them, and the text the user
// was reading would be gone. Sideways, three average characters a notch,
// within the longest line in view, through the view's own scroll (which,
// with a long line in view, lays the view out the memo's way). The view is
// laid out already (FLTK 1.4 lays itself out as it draws).
inline void ScrollByWheel(Fl_Text_Display& view, int notchesDown, int notchesRight)
{
    using Members = SharedTextViewMembers;
    constexpr int kLinesANotch = 3;
    constexpr int kCharactersANotch = 3;
    const int top = Members::TopLine(view);
    if (notchesDown != 0) {
        // As far down as the last line at the foot of the view, as the
        // program's own lines bring it, but not back up from further down.
        const int lowest = std::max(1, Members::Newlines(view) + 2 - Members::WholeVisibleLines(view));
        const int wanted = notchesDown > 0 ? std::min(top + kLinesANotch * notchesDown, std::max(top, lowest))
                                           : std::max(1, top + kLinesANotch * notchesDown);
        if (wanted != top) {
            Members::TopLineTo(view, wanted);
            Members::TopLineAsked(view) = wanted;
            Members::HorizontalOffsetAsked(view) = Members::HorizontalOffset(view);
            // As the view's own scroll asks for it: FLTK 1.4's view, drawn
            // whole (redraw()), keeps the offset within the lines in view.
            view.damage(FL_DAMAGE_EXPOSE);
        }
    }
    if (notchesRight != 0) {
        fl_font(view.textfont(), view.textsize());
        const int step = kCharactersANotch * std::max(1, static_cast<int>(fl_width("0")));
        view.scroll(Members::TopLine(view), std::max(0, Members::HorizontalOffset(view) + step * notchesRight));
    }
}

// What the long-line code asks of the view's state, from those members;
// each toolkit line adds whether a view is plain and how it cuts, measures
// and draws a run.
class SharedLongLineView : public long_lines::LongLineView {
public:
    using LongLineView::LongLineView;

    int VisibleLines() const override { return Members::VisibleLines(view); }
    int LineStart(int line) const override { return Members::LineStart(view, line); }
    int LineLength(int line) const override { return Members::LineLength(view, line); }
    int LineHeight() const override { return Members::LineHeight(view); }
    void TextArea(int& x, int& y, int& w, int& h) const override { Members::TextArea(view, x, y, w, h); }
    int& HorizontalOffset() override { return Members::HorizontalOffset(view); }
    int& HorizontalOffsetAsked() override { return Members::HorizontalOffsetAsked(view); }
    int& CaretToBeShown() override { return Members::CaretToBeShown(view); }
    bool CaretShown() const override { return Members::CaretShown(view); }
    void DrawCaret(int x, int y) override
    {
        Members::DrawCaret(view, x, y);
        Members::CaretOldY(view) = y;
    }
    void Drawn() override { Members::Drawn(view); }
    void PressedAt(int position) override
    {
        Members::DragType(view) = Fl_Text_Display::DRAG_CHAR;
        Members::DragStart(view) = position;
        Members::Dragging(view) = 1; // a drag past the text area goes on selecting
    }

protected:
    ~SharedLongLineView() = default;

private:
    using Members = SharedTextViewMembers;
};

} // namespace fltk_backend::view_members
