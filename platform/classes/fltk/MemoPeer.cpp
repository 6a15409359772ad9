// Implements: the memo (backend::MemoPeer): an editor the program appends
// lines to outside the user's undo, the X paste and drop of any size (the
// toolkit's own on Wayland), undo (and redo where the toolkit keeps a
// history), Tab left to focus, the context menu and a press in the margin
// opened and taken, the mouse wheel, the text the input method composes
// drawn into the line at the caret and taken where it was typed when a
// press comes. Does not: wrap lines or show scroll bars.

#include "backend/Backend.h"
#include "backend/LineStarts.h"

#include "MemoPeer.h"
#include "accessibility/Loader.h"
#include "DisplaySystem.h"
#include "MemoContextMenu.h"
#include "Peer.h"
#include "PastePlace.h"
#include "Style.h"
#include "ToolkitInternals.h"
#include "x11/Drop.h"
#include "x11/InputMethod.h"
#include "x11/Selection.h"

#include <FL/Fl.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fltk_backend {
namespace {

// A multi-line editor that leaves Tab and Shift+Tab to focus navigation.
class MemoEditor final : public Fl_Text_Editor {
public:
    MemoEditor(int x, int y, int w, int h) : Fl_Text_Editor(x, y, w, h)
    {
        buffer(&buffer_);
        buffer_.add_modify_callback(&MemoEditor::TextChanged, this);
        scrollbar_width(0);
        box(FL_DOWN_BOX);
        color(FL_BACKGROUND2_COLOR);
        Rebind('v', FL_CTRL, &MemoEditor::PasteClipboard);
        Rebind(FL_Insert, FL_SHIFT, &MemoEditor::PasteClipboard);
        Rebind(FL_End, FL_CTRL, &MemoEditor::CaretToTheEnd);
        Rebind('z', FL_CTRL, &MemoEditor::Undo);
        Rebind('/', FL_CTRL, &MemoEditor::Undo);
        if (ToolkitRedoes()) {
            Rebind('y', FL_CTRL, &MemoEditor::Redo);
            Rebind('z', FL_CTRL | FL_SHIFT, &MemoEditor::Redo);
        }
        if (ProgramTransfersText()) {
            ServeLargeSelections(); // what the user copies from here may be any size
            // The toolkit moves the caret along under a drag; the text goes where it is let go.
            AcceptTextDrops(
                *this, [this] { return insert_position(); },
                [this](int position, const std::string& text) { InsertDropped(position, text); });
        }
    }

    ~MemoEditor() override
    {
        pieces_.Detach();
        ForgetTextDrops(*this);
        ForgetSelectionRequests(this);
        buffer_.remove_modify_callback(&MemoEditor::TextChanged, this);
        buffer(nullptr);
    }

    int handle(int event) override
    {
        if (event == FL_KEYBOARD && Fl::event_key() == FL_Tab && !Fl::event_state(FL_CTRL | FL_ALT | FL_META))
            return 0;
        if (event == FL_PUSH) {
            // A press ends the composition where it was typed, before the caret moves.
            if (const std::string composed = TakeTextBeingComposed(); !composed.empty())
                TypeIn(composed);
        }
        if (event == FL_PUSH && Fl::event_button() == FL_MIDDLE_MOUSE) {
            // The X way: the primary selection goes where the middle button is pressed.
            PlaceCaretAt(*this, Fl::event_x(), Fl::event_y());
            Fl::focus(this);
            Paste(Selection::Primary);
            return 1;
        }
        if (const ContextMenuPlace place = ContextMenuAsked(event); place != ContextMenuPlace::NotAsked) {
            take_focus();
            OpenMemoContextMenu(*this, place, UndoAvailable(*buffer(), userEdited_));
            return 1;
        }
        if (event == FL_MOUSEWHEEL) {
            layout_.BeforeDrawing(*this); // the lines moved are those the view is to show
            ScrollByWheel(*this, Fl::event_dy(), Fl::event_dx());
            return 1;
        }
        if (event == FL_PUSH || (event == FL_KEYBOARD && !Fl::event_state(FL_BUTTONS)))
            EndTextDragNotBegun(*this);
        const bool releaseMoved = event == FL_RELEASE && (Fl::event_x() != mouseTakenX_ || Fl::event_y() != mouseTakenY_);
        if (event == FL_PUSH || event == FL_DRAG) {
            mouseTakenX_ = Fl::event_x();
            mouseTakenY_ = Fl::event_y();
        }
        if (event == FL_PUSH && PressOnLongLine(*this))
            return 1;
        if (event == FL_PUSH)
            TakePressInTextMargin(*this);
        if (event == FL_PUSH || event == FL_DRAG || event == FL_RELEASE || event == FL_DND_DRAG ||
            event == FL_DND_RELEASE) {
            const PositionSearch search; // the character under the mouse found at a line's length's cost
            // The release's own place ends the selection; where the press or
            // the last move was there already (a click), a drag there would
            // only cost a long line's measuring again.
            if (releaseMoved && Fl::event_button() == FL_LEFT_MOUSE && ReleaseEndsDragShort(*this))
                Fl_Text_Editor::handle(FL_DRAG);
            const int taken = Fl_Text_Editor::handle(event);
            if (event == FL_RELEASE)
                EndTextDragNotBegun(*this);
            return taken;
        }
        return Fl_Text_Editor::handle(event);
    }

    // The program's lines, after the end of the text.
    void AppendLines(std::string_view first, std::string_view text)
    {
        appendingLines_ = true;
        buffer_.Append(first, text);
        appendingLines_ = false;
    }

    GrowingTextBuffer& Buffer() { return buffer_; }

    // Whether the text has been edited since it was last set as a whole:
    // the program's own lines are not edits.
    void NoteEdited(bool edited) { userEdited_ = edited; }

    void Font(const ResolvedFont& f)
    {
        textfont(f.face);
        textsize(f.size);
        textcolor(f.color);
        pieces_.Font(f.face, f.size, f.color);
    }

    // Brings the last line of text into view, without moving the caret, when
    // the editor is next drawn: the toolkit re-measures the visible lines at
    // every scroll, so the appends of one click share one.
    void ScrollToEndWhenDrawn()
    {
        scrollToEnd_ = true;
        redraw();
    }

    void draw() override
    {
        if (scrollToEnd_) {
            scrollToEnd_ = false;
            ScrollToLastLine(*this);
        }
        layout_.BeforeDrawing(*this);
        ScrollToShowPreedit();
        if (!DrawViewWithLongLines(*this))
            Fl_Text_Editor::draw();
        TellInputMethodWhereTheCaretIs(*this);
        DrawPreedit();
    }

    void resize(int x, int y, int w, int h) override { layout_.Resize(*this, x, y, w, h); }

private:
    // The text the input method is composing, at the caret in the memo's
    // own font and colours, underlined at the foot of the line, with the
    // rest of the caret's line moved along after it and the caret at its
    // end, as the line will be once the text is taken: drawn over what
    // follows the caret, it hid that text while it was being composed.
    void DrawPreedit()
    {
        const std::optional<PreeditPlace> place = PreeditInView();
        if (!place)
            return;
        const std::string& text = PreeditText();
        const auto [x, y, width, lineOrigin, areaLeft, areaRight] = *place;
        const int insideX = this->x() + Fl::box_dx(box()), insideY = this->y() + Fl::box_dy(box());
        const int insideW = w() - Fl::box_dw(box()), insideH = h() - Fl::box_dh(box());
        fl_push_clip(insideX, insideY, insideW, insideH);
        const int baseline = y + fl_height() - fl_descent();
        fl_color(color());
        fl_rectf(x, y, std::max(width + 2, insideX + insideW - x), fl_height());
        fl_color(textcolor());
        fl_draw(text.c_str(), static_cast<int>(text.size()), x, baseline);
        fl_line(x, y + fl_height() - 1, x + width - 1, y + fl_height() - 1);
        fl_push_clip(insideX, insideY, std::min(areaRight, insideX + insideW) - insideX, insideH);
        DrawRestOfCaretLine(x + width, baseline, lineOrigin, areaRight);
        fl_pop_clip();
        DrawViewCaret(*this, x + width, y);
        fl_pop_clip();
    }

    // The characters after the caret on its line, from `x` on, as far as
    // they show (left of `right`): a piece at a time, so that a long line
    // costs only what is in view. A tab goes to the next of the view's tab
    // stops, which count from the line's start.
    void DrawRestOfCaretLine(int x, int baseline, int lineOrigin, int right)
    {
        const int tab = std::max(1, static_cast<int>(buffer_.tab_distance() * fl_width("Mitg", 4) / 4));
        const int length = buffer_.length();
        int from = insert_position();
        while (from < length && x < right) {
            const int to = std::max(buffer_.utf8_align(std::min(length, from + 256)), from + 1);
            const std::unique_ptr<char, decltype(&std::free)> piece(buffer_.text_range(from, to), &std::free);
            const char* runStart = piece.get();
            const char* const pieceEnd = piece.get() + (to - from);
            bool lineEnds = false;
            for (const char* c = runStart;; ++c) {
                if (c != pieceEnd && *c != '\t' && *c != '\n')
                    continue;
                const int run = static_cast<int>(c - runStart);
                if (run > 0) {
                    fl_draw(runStart, run, x, baseline);
                    x += static_cast<int>(fl_width(runStart, run));
                }
                lineEnds = c != pieceEnd && *c == '\n';
                if (c == pieceEnd || lineEnds || x >= right)
                    break;
                x = lineOrigin + ((x - lineOrigin) / tab + 1) * tab;
                runStart = c + 1;
            }
            if (lineEnds)
                return;
            from = to;
        }
    }

    // Scrolls sideways, before the view is drawn, so that the text being
    // composed shows with the caret after it, or from its start where it is
    // wider than the view: at the end of a line wider than the view, the
    // caret is at the view's right edge and the text went past it, unseen.
    void ScrollToShowPreedit()
    {
        const std::optional<PreeditPlace> place = PreeditInView();
        if (!place)
            return;
        const int past = place->x + place->width + kCaretRoom - place->areaRight;
        if (past <= 0)
            return;
        ScrollViewSidewaysTo(*this, place->areaLeft - place->lineOrigin +
                                        std::min(past, std::max(0, place->x - place->areaLeft)));
    }

    // Where the text being composed goes: the caret's place, the text's
    // width in the memo's font (set for drawing it), where the caret's line
    // starts and the text area's sides. Nothing while nothing is composed,
    // the memo has not the keyboard or the caret is out of view.
    struct PreeditPlace {
        int x, y, width, lineOrigin, areaLeft, areaRight;
    };
    std::optional<PreeditPlace> PreeditInView()
    {
        const std::string& text = PreeditText();
        PreeditPlace place{};
        if (text.empty() || Fl::focus() != this || !CaretPlaceInView(*this, place.x, place.y))
            return std::nullopt;
        LineExtentInView(*this, place.lineOrigin, place.areaLeft, place.areaRight);
        fl_font(textfont(), textsize());
        place.width = static_cast<int>(fl_width(text.c_str(), static_cast<int>(text.size())));
        return place;
    }

    static constexpr int kCaretRoom = 2; // the caret's stem, and a pixel after it

    // Text the user brings in goes in as their typing would: undoable,
    // shown, and reported as a change.
    void TypeIn(const std::string& text)
    {
        if (insert_mode())
            insert(text.c_str());
        else
            overstrike(text.c_str());
        show_insert_position();
        ReportUserEdit(*this);
    }

    void Rebind(int key, int state, Key_Func function)
    {
        remove_key_binding(key, state);
        add_key_binding(key, state, function);
    }

    static int PasteClipboard(int, Fl_Text_Editor* editor)
    {
        static_cast<MemoEditor*>(editor)->Paste(Selection::Clipboard);
        return 1;
    }

    // Ctrl+End: the toolkit's own counts every line of the text to find the
    // last one, which the view already knows; scrolled first, the caret at
    // the end is in view and placing it measures nothing more.
    static int CaretToTheEnd(int, Fl_Text_Editor* editor)
    {
        editor->buffer()->unselect();
        ScrollToLastLine(*editor);
        editor->insert_position(editor->buffer()->length());
        editor->show_insert_position();
        return 1;
    }

    // The toolkit's own undo, with the caret left where it is when there is
    // nothing to undo.
    static int Undo(int, Fl_Text_Editor* editor)
    {
        editor->buffer()->unselect();
        int caret = editor->insert_position();
        const int undone = editor->buffer()->undo(&caret);
        editor->insert_position(caret);
        editor->show_insert_position();
        if (undone)
            ReportUserEdit(*editor);
        return 1;
    }

    // The toolkit's own redo, where it keeps a history of edits.
    static int Redo(int, Fl_Text_Editor* editor)
    {
        editor->buffer()->unselect();
        int caret = editor->insert_position();
        const bool redone = RedoEdit(*editor->buffer(), caret);
        editor->insert_position(caret);
        editor->show_insert_position();
        if (redone)
            ReportUserEdit(*editor);
        return 1;
    }

    // Other programs' X text is received here, on both toolkit lines; what
    // this program copied itself the toolkit pastes from its own copy, as
    // it pastes everything on Wayland.
    // FLTK 1.3's paste fails on large selections (they come in pieces).
    // FLTK 1.4's takes those, but loses the text of an owner that offers
    // only Latin-1 (STRING), keeps the CR and NUL of text copied in Windows
    // programs, and 10 MB pasted over a selection in the middle of the text
    // did not arrive whole.
    // Another program's text may take a while to arrive, in pieces: it is
    // one edit all the same, made where the user asked for it whatever
    // happens to the text meanwhile.
    void Paste(Selection selection)
    {
        if (!ProgramTransfersText() || SelectionOwnedHere(selection)) {
            Fl::paste(*this, selection == Selection::Clipboard ? 1 : 0);
            return;
        }
        int start = 0, end = 0;
        if (!buffer_.selection_position(&start, &end))
            start = end = insert_position();
        const PastePlace place(start, end);
        if (RequestSelectionText(selection, this, [this](std::string text) { LandPaste(std::move(text)); }))
            pastePlace_ = place; // a paste still arriving keeps its own place, and this one does not happen
    }

    // What the user pasted goes in as their own typing would: over the
    // selection or at the caret, undoable, and shown.
    void InsertPasted(const std::string& text)
    {
        buffer()->remove_selection();
        TypeIn(text);
    }

    // The paste that arrived goes where the user asked for it, over what was
    // selected then; a selection made since stays.
    void LandPaste(std::string text)
    {
        if (!pastePlace_)
            return;
        const PastePlace place = *pastePlace_;
        pastePlace_.reset();
        const int length = buffer_.length();
        const int start = std::clamp(place.Start(), 0, length), end = std::clamp(place.End(), start, length);
        text = place.Landing(std::move(text), start < length ? buffer_.byte_at(start) : '\0');
        if (end > start)
            buffer_.select(start, end);
        else
            buffer_.unselect();
        insert_position(start);
        if (place.LinesFollow()) {
            // Typed over, the program's lines would be overwritten.
            buffer_.remove_selection();
            insert(text.c_str());
            show_insert_position();
            ReportUserEdit(*this);
        } else {
            InsertPasted(text);
        }
    }

    static void TextChanged(int at, int inserted, int deleted, int, const char*, void* self)
    {
        auto& editor = *static_cast<MemoEditor*>(self);
        if (editor.pastePlace_ && (inserted || deleted))
            editor.pastePlace_->Follow(at, inserted, deleted, editor.appendingLines_);
    }

    // Dropped text goes in as pasted text does, at the place it was dropped
    // on, even if the caret has moved while it was arriving; a selection
    // made meanwhile stays.
    void InsertDropped(int position, const std::string& text)
    {
        insert_position(buffer()->utf8_align(std::clamp(position, 0, buffer()->length())));
        TypeIn(text);
    }

    GrowingTextBuffer buffer_;
    bool appendingLines_ = false;
    std::optional<PastePlace> pastePlace_; // of a paste still arriving
    TextPieces pieces_{*this, buffer_}; // long lines measured and drawn a piece at a time
    bool scrollToEnd_ = false;
    bool userEdited_ = false;
    // Where the last press or drag the memo took was: a release elsewhere
    // came in with a move the view has not taken.
    int mouseTakenX_ = -1;
    int mouseTakenY_ = -1;
    ViewLayout layout_; // a long line in view kept from being measured whole at every edit
};

class FltkMemoPeer final : public FltkControl<backend::MemoPeer, MemoEditor> {
public:
    FltkMemoPeer(backend::FormPeer& parent, const backend::ControlSettings& settings, std::string_view text)
        : FltkControl(parent, settings.bounds)
    {
        widget_.Buffer().add_modify_callback(&FltkMemoPeer::Modified, this);
        FltkMemoPeer::SetFont(settings.font);
        if (!text.empty())
            FltkMemoPeer::SetText(text);
    }

    ~FltkMemoPeer() override { widget_.Buffer().remove_modify_callback(&FltkMemoPeer::Modified, this); }

    void SetFont(const TFont& font) override
    {
        widget_.Font(ResolveFont(font));
    }

    // Positions are the buffer's own: bytes, one for a line break.
    std::size_t Length() const override { return static_cast<std::size_t>(widget_.Buffer().length()); }

    void Read(std::size_t start, std::size_t end, LineStarts* breaks, std::string& text) const override
    {
        auto& buffer = widget_.Buffer();
        const int to = std::min(static_cast<int>(end), buffer.length());
        const int from = std::min(static_cast<int>(start), to);
        const std::size_t at = text.size();
        buffer.CopyTo(from, to, text);
        if (breaks)
            backend::AddLineStarts(std::string_view(text).substr(at), static_cast<std::size_t>(from), *breaks);
    }

    std::size_t Append(bool breakFirst, std::string_view text, LineStarts& breaks) override
    {
        auto& buffer = widget_.Buffer();
        const auto at = static_cast<std::size_t>(buffer.length());
        const std::string_view first = breakFirst ? "\n" : "";
        appending_ = true;
        widget_.AppendLines(first, text);
        appending_ = false;
        backend::AddLineStarts(first, at, breaks);
        backend::AddLineStarts(text, at + first.size(), breaks);
        widget_.ScrollToEndWhenDrawn();
        return static_cast<std::size_t>(buffer.length());
    }

    void SetText(std::string_view text) override
    {
        const std::string terminated(text);
        widget_.Buffer().Replace(terminated.c_str());
        widget_.NoteEdited(false);
    }

    void SetChangeHandler(std::function<void(std::size_t from)> handler) override { changed_ = std::move(handler); }

private:
    static void Modified(int pos, int inserted, int deleted, int, const char*, void* peer)
    {
        auto& self = *static_cast<FltkMemoPeer*>(peer);
        if (!self.appending_ && (inserted || deleted))
            self.widget_.NoteEdited(true);
        if (!self.appending_ && (inserted || deleted) && self.changed_)
            self.changed_(static_cast<std::size_t>(std::max(0, pos)));
    }

    std::function<void(std::size_t)> changed_;
    bool appending_ = false;

    std::unique_ptr<BusPresence> accessible_ = MakeAccessibleText(widget_);
};

} // namespace
} // namespace fltk_backend

std::unique_ptr<backend::MemoPeer> backend::CreateMemoPeer(FormPeer& parent, const ControlSettings& settings,
                                                         std::string_view text)
{
    return std::make_unique<fltk_backend::FltkMemoPeer>(parent, settings, text);
}
