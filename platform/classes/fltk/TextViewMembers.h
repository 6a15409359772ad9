// Implements: the text view's protected members that FLTK 1.3 and 1.4 name
// and use alike, and the part of a LongLineView made of them alone. Does
// not: anything one toolkit line has and the other has not; each internals
// file (ToolkitInternals13.cpp, ToolkitInternals14.cpp, the only ones that
// include this) adds those to what it derives from here.
#pragma once

#include "LongLines.h"

#include <FL/Fl_Text_Display.H>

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
