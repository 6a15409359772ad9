// Implements: the memo's own handling of a view with a long line in it,
// the same on both toolkit lines: drawing the visible lines, keeping the
// caret in view sideways, the caret's place, and where a plain press puts
// the caret; all of it measuring a line only as far as it needs to.
// Does not: reach into the toolkit. What it needs of the view's protected
// state, and how the toolkit measures and draws a run of text, it asks of
// a LongLineView, which each toolkit line's internals file implements
// (ToolkitInternals13.cpp, ToolkitInternals14.cpp).
#pragma once

class Fl_Text_Display;

namespace fltk_backend::long_lines {

// Below this many bytes the view's own way costs little.
constexpr int kLongLineBytes = 4096;

// The view as the long-line code sees it. A line cuts into runs where the
// view cuts it: at tabs, at the selection's ends, and where the toolkit
// line says (RunEnd); each run measured and drawn as the toolkit does.
class LongLineView {
public:
    explicit LongLineView(Fl_Text_Display& view) : view(view) {}
    LongLineView(const LongLineView&) = delete;
    LongLineView& operator=(const LongLineView&) = delete;

    Fl_Text_Display& view;

    // No wrapping, no line numbers, and no styles but the memo's own.
    virtual bool Plain() const = 0;
    virtual int VisibleLines() const = 0;
    // A visible line's first position (-1 past the text) and its length in bytes.
    virtual int LineStart(int line) const = 0;
    virtual int LineLength(int line) const = 0;
    virtual int LineHeight() const = 0;
    virtual void TextArea(int& x, int& y, int& w, int& h) const = 0;
    // The sideways scroll, in pixels, and where scroll() asks it to go.
    virtual int& HorizontalOffset() = 0;
    virtual int& HorizontalOffsetAsked() = 0;
    // Whether the view is to bring the caret into view when it lays itself out.
    virtual int& CaretToBeShown() = 0;
    virtual bool CaretShown() const = 0;
    // Draws the caret with its top left at (x, y), as the view draws it.
    virtual void DrawCaret(int x, int y) = 0;
    // Leaves the view's record of what is to be redrawn as its own drawing does.
    virtual void Drawn() = 0;
    // Marks a press at `position` as the start of selecting by dragging.
    virtual void PressedAt(int position) = 0;

    // With the view's font set:
    // Where the run of a line's `text` (from buffer position `lineStart`)
    // that begins at `from` ends, at most `limit`: the toolkit's own cuts.
    virtual int RunEnd(const char* text, int lineStart, int from, int limit) = 0;
    // A run's width, as the view adds it to the runs before it.
    virtual int Width(const char* text, int n) = 0;
    // The bytes of a run before the caret a press `x` pixels into it puts there.
    virtual int PlaceIn(const char* text, int n, int x) = 0;
    // Whether a press puts the caret at the boundary nearest to it (FLTK
    // 1.4), or before the character under it (FLTK 1.3).
    virtual bool PressRoundsToNearest() const = 0;
    // Draws a run with its baseline at `y`.
    virtual void Draw(const char* text, int n, int x, int y) = 0;

protected:
    ~LongLineView() = default;
};

// Whether a line of more than kLongLineBytes shows in a plain view.
bool LongLineInView(const LongLineView& view);

// Draws the view (frame, visible lines, selection, caret) when a long line
// is in view; whether it did.
bool DrawView(LongLineView& view);

// With the view's size and lines as when it last laid itself out, and a
// long line in view: brings the caret into view sideways when asked and
// keeps the sideways scroll within the longest visible line, measuring up
// to the caret and (scrolled sideways) the visible lines once. False when
// the view has to lay itself out (it would scroll up or down, or its font's
// height changed).
bool KeepLayout(LongLineView& view);

// Where the caret at `position` is drawn (its top, in the window), when its
// line is in view.
bool CaretPlace(LongLineView& view, int position, int& x, int& y);

// Takes a plain press of the left button on a long line in view as the
// view's own press would be; whether it did.
bool Press(LongLineView& view);

} // namespace fltk_backend::long_lines
