// Implements: what the backend asks of the toolkit past its public
// interface: options, the X display handed over, long text, the growing
// buffer, the editor's view, the selection window, and what one toolkit
// line does itself that the other leaves to the backend. One file per line
// implements it: ToolkitInternals13.cpp (FLTK 1.3) and
// ToolkitInternals14.cpp (FLTK 1.4); CMake builds the one for the FLTK it
// finds. Does not: make X requests (x11/ does).
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Text_Buffer.H>

#include <string>
#include <string_view>

class Fl_Text_Display;
class Fl_Window;
typedef struct _XDisplay Display;
typedef struct _XIC* XIC;

namespace fltk_backend {

// The toolkit's options are its built-in defaults, set when the library is
// loaded: there is nothing to call for them.

// Has the toolkit use the X connection the backend opened, before it opens
// one of its own.
void HandDisplayToToolkit(Display* display);

// Makes the screen measure and draw long strings in pieces, drawing only
// the pieces that can be seen (FLTK 1.3; on 1.4 each view does it, see
// TextPieces). Once the display is open.
void DrawLongTextInPieces();

// Held while the view handles the mouse, which is when it looks for the
// character under it: the toolkit measures every prefix of the line in
// turn, and on FLTK 1.3 the screen's driver then adds each width to the one
// before. Nothing on FLTK 1.4, whose view searches within a style's run.
class PositionSearch {
public:
    PositionSearch();
    ~PositionSearch();
    PositionSearch(const PositionSearch&) = delete;
    PositionSearch& operator=(const PositionSearch&) = delete;
};

// The toolkit's buffer keeps a gap of fixed size for insertions, so a long
// run of appends would copy the whole text again every kilobyte. Growing
// the gap with the text keeps an append's cost independent of the length.
class GrowingTextBuffer final : public Fl_Text_Buffer {
public:
    GrowingTextBuffer();

    // The toolkit keeps the last edit for undo wherever the buffer lives:
    // one at this address later must not inherit it.
    ~GrowingTextBuffer();

    // The program's lines are not the user's edits: undo neither takes them
    // away nor merges them with the user's typing. They only ever go after
    // the end, where they move none of the text the user's last edit refers
    // to, so that edit stays undoable. The toolkit's own insert takes only
    // NUL-terminated text, which would mean copying the line once more to
    // get it in: the two pieces are copied straight into the gap instead.
    void Append(std::string_view first, std::string_view text);

    // Appends the text from `start` to `end`, copied once from either side of the gap.
    void CopyTo(int start, int end, std::string& text) const;

    // Replacing the whole text leaves nothing for the last edit to refer to.
    void Replace(const char* text);

private:
    void ForgetUndo();

    static constexpr int kMinimumGap = 1024;
};

// Keeps one view from measuring or drawing a long run of text at once.
// FLTK 1.3 needs nothing of it here: DrawLongTextInPieces does it for the
// whole screen. FLTK 1.4 keeps its drawing drivers to itself, and Pango
// counts a run's width in 32-bit fixed point (about 2 million pixels), so
// there the view is given styles that all look alike and change every few
// hundred bytes: it measures and draws a style's run as one string.
class TextPieces {
public:
    TextPieces(Fl_Text_Display& view, GrowingTextBuffer& text);
    ~TextPieces();
    TextPieces(const TextPieces&) = delete;
    TextPieces& operator=(const TextPieces&) = delete;

    // The view's font, size and colour, as its text is to have them.
    void Font(Fl_Font face, Fl_Fontsize size, Fl_Color color);

    // Leaves the view, before it and its buffer part.
    void Detach();

private:
    struct State;
    State* state_ = nullptr;
};

// Scrolls the view so that its last line is the bottom one shown whole (or the
// first line the top one, for a short text), leaving the caret where it is.
void ScrollToLastLine(Fl_Text_Display& view);

// The mouse wheel over the view, by notches down (negative: up) and right
// (negative: left): up and down keep the sideways scroll whatever lines
// come into view, as other programs' editors keep it; neither moves the
// caret. With no scroll bars shown: FLTK 1.4's view scrolls only through
// them. Called with the view laid out (ViewLayout::BeforeDrawing).
void ScrollByWheel(Fl_Text_Display& view, int notchesDown, int notchesRight);

// Lines too long for the view to go through character by character at
// every action (it asks each character's style whenever it draws, measures
// or keeps the caret in view, and FLTK 1.4's has each run shaped as it
// measures it): with one in view, the memo draws the view itself,
// measuring only what shows, and keeps the caret in view measuring only up
// to it (LongLines.h, the same on both lines). Each says whether it did;
// when not (no long line in view) the view's own way is to be taken.
bool DrawViewWithLongLines(Fl_Text_Display& view);
// A plain press of the left button on a long line in view (no Shift, not
// a double click), taken as the view's own press would be: the caret put
// before the character under the mouse, the selection dropped,
// ready to select by dragging. The view measures the line up to the mouse
// a character's style at a time; here a run at a time.
bool PressOnLongLine(Fl_Text_Display& view);

// The view lays itself out again, measuring every visible line more than
// once, whenever it is resized: and it is resized to its own size after
// every edit and to keep the caret in view. With a long line in view, such
// a resize keeps the caret in view (when asked) and the sideways scroll
// within the longest line, measuring only up to the caret and, if the
// view has scrolled sideways, the visible lines once; anything else (a new
// size, lines come or gone since the view last laid itself out) is the
// view's own. FLTK 1.4's view also lays itself out as it draws, when an
// edit or a move asked it to: BeforeDrawing does that the same way (on
// FLTK 1.3, nothing).
class ViewLayout {
public:
    void Resize(Fl_Text_Display& view, int x, int y, int w, int h);
    void BeforeDrawing(Fl_Text_Display& view);

private:
    // Each toolkit line keeps one of these; the other is left unused.
    [[maybe_unused]] int newlines_ = -1; // in the text when the view last laid itself out (FLTK 1.3)
    [[maybe_unused]] bool viewsOwnDue_ = true; // a new size, or none yet: the view's own layout is due (FLTK 1.4)
};

// Drops the selection and puts the caret at the character boundary nearest
// to the point (x, y), ending any selecting by dragging that the press there
// began.
void PlaceCaretAt(Fl_Text_Display& view, int x, int y);

// Has the view take a press of the left button in the margin between its
// frame and its text as a press on the nearest text (at the line's start for
// the left margin), so that a drag from there selects: the toolkit hands a
// press outside its text area only to its scroll bars. Called with the
// press as the current event, before the view handles it.
void TakePressInTextMargin(Fl_Text_Display& view);

// A press inside the selection may be the start of dragging the selected
// text away. Let go where it was pressed, FLTK 1.3's view takes it as a
// click (the selection dropped, the caret put there) but stays marked as
// about to drag text, and until the next drag neither Shift with a key nor
// Shift with a click selects. Ends such a mark: called after the view has
// taken a release, and before a press or, with no button held, a key. FLTK
// 1.4's view ends it itself.
void EndTextDragNotBegun(Fl_Text_Display& view);

// FLTK 1.3 holds a move of the mouse back until it has taken every event
// already come in, so a release that comes in with the last move of a drag
// (a quick hand, a memo busy drawing the move before) reaches the view
// first, and the selection ends where the move before that left it.
// Whether the view is selecting by dragging and the release, the current
// event, is in its text area, where it is to be dragged to the release's
// place before it takes the release (outside the area the view's own
// scrolling selects as it goes). Always false on FLTK 1.4, where the
// selection runs to the release already.
bool ReleaseEndsDragShort(Fl_Text_Display& view);

// Whether an undo would change the text now. FLTK 1.4 keeps its history and
// says; FLTK 1.3 keeps the last edit out of reach, and has one to undo (or,
// undone, to redo) once the user has edited: `userEdited` says so.
bool UndoAvailable(const Fl_Text_Buffer& buffer, bool userEdited);

// Tells the X input method where the view's caret is, so that the text it
// is composing (pre-edit) shows there, when the view has the keyboard. FLTK
// 1.4's view tells it whenever it draws the caret; FLTK 1.3's tells it for
// single-line inputs only, so the memo calls this after each drawing.
void TellInputMethodWhereTheCaretIs(Fl_Text_Display& view);

// Where the view's caret is, in the window's coordinates: the left of the
// character after it and the top of its line. False when it is not shown.
bool CaretPlaceInView(Fl_Text_Display& view, int& x, int& y);

// Where the view draws the start of a line, in the window's coordinates
// (its text area's left less the sideways scroll), and the left and right
// edges of its text area: for text the memo draws into the view itself.
void LineExtentInView(Fl_Text_Display& view, int& lineOrigin, int& areaLeft, int& areaRight);

// The view's own caret, drawn with the top of its line at (x, y).
void DrawViewCaret(Fl_Text_Display& view, int x, int y);

// Scrolls the view sideways to `offset` pixels from a line's start for the
// drawing under way, past the end of the longest line if need be: called as
// the view is drawn, before it draws itself; the view's own scroll comes
// back when it next lays itself out or keeps its caret in view.
void ScrollViewSidewaysTo(Fl_Text_Display& view, int offset);

// The X input context the toolkit filters key events through and reads
// typed text from (nullptr while it has none). Both lines keep one for
// all their windows and make it when the input method opens; the program
// may put one of its own in its place, which the toolkit then uses.
XIC& ToolkitInputContext();

// Stops the toolkit telling its input context where the caret is, for a
// context of the program's in its place, whose pre-edit the program draws.
// The toolkit tells it as if the server drew the text over the caret: a
// request to the server at each caret drawn, whose answer the toolkit waits
// for, while the server may be sending the pre-edit text; Xlib then keeps
// that text back until the server sends more, and the server waits for the
// program to have taken it, so neither speaks again.
void StopToolkitPlacingPreedit();

// Whether the toolkit keeps a history of edits with a redo of its own
// (FLTK 1.4). FLTK 1.3 keeps the last edit only: undoing it again is its
// redo, and there is no redo key to bind.
bool ToolkitRedoes();

// Brings back what the last undo took back, where the toolkit can; the
// caret goes where the edit leaves it. Whether anything changed.
bool RedoEdit(Fl_Text_Buffer& buffer, int& caret);

// The density left for the program to lay its windows out by, once the
// toolkit has been told the screen's: FLTK 1.3 draws in the screen's pixels
// and leaves it all to the program; FLTK 1.4 scales everything it draws by
// the screen's factor itself, so it is given screenDpi / 96 and the program
// lays out at 96.
int DpiLeftAfterToolkitScaling(int screenDpi);

// The screen's pixels to one of the toolkit's units: 1 on FLTK 1.3, the
// factor it scales by on 1.4. What the X server reports (a window manager's
// frame) is in pixels; the toolkit places windows in its units.
double PixelsPerToolkitUnit();

// The X window the toolkit owns selections with; 0 until it has one.
unsigned long ToolkitSelectionWindow();

// What the toolkit asks to hear of the root window (an X event mask), so
// that the backend can add to it without taking it away.
long ToolkitRootWindowEvents();

// Has the toolkit take a press of `key`, with no text, as if the server had
// sent it to `window`: through the toolkit's own handling only, not the
// dispatch that a program may have put before it. The current event is as
// it was afterwards. Both lines keep the event's key and text in fields
// their headers leave public but call private. What the toolkit made of it.
int HandleKeyAs(int key, Fl_Window* window);

} // namespace fltk_backend
