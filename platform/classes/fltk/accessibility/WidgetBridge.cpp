// Implements: the module's widget side: the program's widgets as the nodes
// that the ATK side reads, the bus's work run from the toolkit's loop, and
// the module's exported entry point.
// Does not: call ATK or GLib; it sees the ATK side only as an AtkSide.

#include "../MemoPeer.h"
#include "MenuNodes.h"
#include "ModuleContract.h"
#include "NodeContract.h"
#include "ToolkitKey.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace fltk_backend {
namespace {

namespace a11y = accessibility;

a11y::AtkSide* atkSide = nullptr;
PixelsPerToolkitUnitQuery pixelsPerUnit = nullptr;

// Where the toolkit scales what it draws, its units made the screen's pixels.
a11y::Rect InPixels(const a11y::Rect& r)
{
    const double scale = pixelsPerUnit ? pixelsPerUnit() : 1.0;
    if (scale == 1.0)
        return r;
    const auto at = [scale](int units) { return static_cast<int>(std::lround(units * scale)); };
    return {at(r.x), at(r.y), at(r.x + r.width) - at(r.x), at(r.y + r.height) - at(r.y)};
}

class WidgetNode;
// Holds no ownership: whoever has the BusPresence owns the node, and the node's destructor takes
// its entry out.
std::unordered_map<const Fl_Widget*, WidgetNode*> nodes;

// --- The bus's work in the toolkit's loop ------------------------------------
// Waking the toolkit's loop is all a descriptor or a timeout has to do: the
// module looks at them itself when the loop next comes round.
std::vector<a11y::PollFd> watched;

void Woken(int, void*) {}
void TimedOut(void*) {}

// Every key goes to the screen reader first; one it keeps for itself (its
// own command keys) the program never sees.
int Dispatch(int event, Fl_Window* window)
{
    if (atkSide && (event == FL_KEYDOWN || event == FL_KEYUP) && atkSide->OfferKey(a11y::ToolkitKey(event == FL_KEYDOWN)))
        return 1;
    const int handled = Fl::handle_(event, window);
    // The keyboard moving between the program's windows (a menu closing
    // over its window) comes as a loss and then a gain: the loss is told
    // with what follows it, or a reader would hear the window lose the
    // keyboard and take it again.
    if (atkSide && event != FL_UNFOCUS)
        atkSide->AfterEvent();
    return handled;
}

void BeforeWait(void*)
{
    std::vector<a11y::PollFd> fds;
    const int timeout = atkSide->BeforeWait(fds);
    // The comparison goes by position, so the same descriptors in another order count as a change
    // and are simply registered again.
    const bool same = fds.size() == watched.size() &&
                      std::equal(fds.begin(), fds.end(), watched.begin(), [](const auto& a, const auto& b) {
                          return a.fd == b.fd && a.read == b.read && a.write == b.write && a.urgent == b.urgent;
                      });
    if (!same) {
        for (const auto& fd : watched)
            Fl::remove_fd(fd.fd);
        for (const auto& fd : fds) {
            const int when = (fd.read ? FL_READ : 0) | (fd.write ? FL_WRITE : 0) | (fd.urgent ? FL_EXCEPT : 0);
            if (when)
                Fl::add_fd(fd.fd, when, &Woken, nullptr);
        }
        // Must stay equal to what is registered with FLTK, because the next change removes exactly
        // these descriptors.
        watched = std::move(fds);
    }
    // Drops the timeout left from the last turn, or they would pile up. A wait of 250 becomes 0.25
    // seconds; -1 leaves none set.
    Fl::remove_timeout(&TimedOut);
    if (timeout >= 0)
        Fl::add_timeout(timeout / 1000.0, &TimedOut);
}

// --- The widgets as the bus sees them ----------------------------------------

class WidgetNode : public a11y::Node, public BusPresence {
public:
    WidgetNode(Fl_Widget& widget, a11y::Role role) : widget_(widget), role_(role) { nodes[&widget_] = this; }

    ~WidgetNode() override
    {
        // The derived part is already gone here, so calls made on the node during Remove reach
        // WidgetNode's versions. The map entry goes last, so the node can still be found
        // meanwhile.
        atkSide->Remove(*this);
        nodes.erase(&widget_);
    }

    a11y::Role Kind() const override { return role_; }

    std::string Name() const override
    {
        const char* label = widget_.label();
        return label ? label : "";
    }

    Node* Parent() const override
    {
        // A window has no parent. A control's parent is its enclosing window's node, or null while
        // that window has none.
        Fl_Window* window = IsWindow(role_) ? nullptr : widget_.window();
        const auto found = window ? nodes.find(window) : nodes.end();
        return found == nodes.end() ? nullptr : found->second;
    }

    a11y::Rect ScreenBounds() const override
    {
        a11y::Rect r{widget_.x(), widget_.y(), widget_.w(), widget_.h()};
        if (!IsWindow(role_))
            if (const Fl_Window* window = widget_.window()) {
                r.x += window->x();
                r.y += window->y();
            }
        return InPixels(r);
    }

    bool Showing() const override
    {
        Fl_Window* window = IsWindow(role_) ? widget_.as_window() : widget_.window();
        return window && window->shown() && widget_.visible_r();
    }

    bool Focused() const override { return Fl::focus() == &widget_; }

    bool GrabFocus() override { return widget_.take_focus() != 0; }

protected:
    Fl_Widget& widget_;

private:
    a11y::Role role_;
};

class FrameNode final : public WidgetNode {
public:
    // The base constructor has already put the node in the map when the window is announced. Its
    // controls may get their nodes later, as Children looks them up on each call.
    FrameNode(Fl_Window& window, a11y::Role role) : WidgetNode(window, role), window_(window)
    {
        atkSide->AddWindow(*this);
    }

    // The window keeps its controls in tab order.
    std::vector<Node*> Children() const override
    {
        std::vector<Node*> children;
        for (int i = 0; i < window_.children(); ++i) {
            const auto found = nodes.find(window_.child(i));
            if (found != nodes.end())
                children.push_back(found->second);
        }
        return children;
    }

    // The window holds the keyboard, unless a pop-up (the memo's menu) holds it over the window.
    bool Active() const override
    {
        const Fl_Widget* focus = Fl::focus();
        Fl_Window* grab = Fl::grab();
        const bool popupOver = grab && grab != &window_ && grab->shown() && grab->visible();
        return focus && (focus == &window_ || focus->window() == &window_) && !popupOver;
    }

    bool Minimized() const override { return window_.shown() && !window_.visible(); }

    bool GrabFocus() override
    {
        // Returns true because the request was made; it does not wait for the focus to arrive.
        window_.show();
        return true;
    }

private:
    Fl_Window& window_;
};

class ButtonNode final : public WidgetNode {
public:
    explicit ButtonNode(Fl_Button& button) : WidgetNode(button, a11y::Role::PushButton) {}

    // A click still waiting carries this node's pointer, so it is cancelled before the node goes.
    ~ButtonNode() override { Fl::remove_timeout(&ClickNow, this); }

    // Not from within the bus's call: the click runs as the mouse's does,
    // from the loop, to its end before anything else is handled.
    void Click() override { Fl::add_timeout(0.0, &ClickNow, this); }

private:
    static void ClickNow(void* data) { static_cast<ButtonNode*>(data)->widget_.do_callback(); }
};

class TextNode final : public WidgetNode {
public:
    // The editor must already have its buffer, and that buffer must outlive the node: the
    // reference is bound once and used again in the destructor.
    explicit TextNode(Fl_Text_Editor& editor)
        : WidgetNode(editor, a11y::Role::Text), editor_(editor), buffer_(*editor.buffer())
    {
        buffer_.add_modify_callback(&TextNode::Modified, this);
    }

    // FLTK matches a callback by function and argument together, so both must be those given to
    // the constructor.
    ~TextNode() override { buffer_.remove_modify_callback(&TextNode::Modified, this); }

    // The memo has no name of its own; its text is what it says.
    std::string Name() const override { return {}; }

    int TextLength() const override { return buffer_.length(); }
    std::string Text(int start, int end) const override { return Range(start, end); }
    int LineStart(int offset) const override { return buffer_.line_start(offset); }
    int LineEnd(int offset) const override { return buffer_.line_end(offset); }
    int Caret() const override { return editor_.insert_position(); }

    void SetCaret(int offset) override
    {
        buffer_.unselect();
        editor_.insert_position(offset);
        editor_.show_insert_position();
    }

    bool Selection(int& start, int& end) const override { return buffer_.selection_position(&start, &end) != 0; }

    void Select(int start, int end) override
    {
        if (start == end)
            buffer_.unselect();
        else
            buffer_.select(start, end);
    }

    // As the user's typing: undoable, and reported as a change.
    void Insert(int offset, std::string_view text) override
    {
        // A string_view need not end in a null byte, but the buffer's insert reads up to one.
        const std::string terminated(text);
        buffer_.insert(offset, terminated.c_str());
        ReportUserEdit(editor_);
    }

    void Erase(int start, int end) override
    {
        buffer_.remove(start, end);
        ReportUserEdit(editor_);
    }

    void UseClipboard(ClipboardUse use, int start, int end) override
    {
        const int key = use == ClipboardUse::Copy ? 'c' : use == ClipboardUse::Cut ? 'x' : 'v';
        // Uses whatever the editor has bound to the Ctrl key, so the bus and the keyboard take the
        // same path; with nothing bound, nothing happens.
        const auto function = editor_.bound_key_function(key, FL_CTRL);
        if (!function)
            return;
        int oldStart = 0, oldEnd = 0;
        const bool hadSelection = buffer_.selection_position(&oldStart, &oldEnd) != 0;
        const int oldCaret = editor_.insert_position();
        if (use == ClipboardUse::Paste) {
            // FLTK's own paste deletes the selection first, so leaving it would make the paste
            // replace the user's selected text.
            buffer_.unselect();
            editor_.insert_position(start);
        } else {
            buffer_.select(start, end);
        }
        function(key, &editor_);
        // Copying leaves the user's caret and selection as they were.
        if (use == ClipboardUse::Copy) {
            // If the user had [2, 5) selected and the bus copies [10, 14), the selection returns
            // to [2, 5) and the caret to its old offset.
            if (hadSelection)
                buffer_.select(oldStart, oldEnd);
            else
                buffer_.unselect();
            editor_.insert_position(oldCaret);
        }
    }

    bool CharacterBounds(int offset, a11y::Rect& bounds) const override
    {
        int x = 0, y = 0;
        if (!editor_.position_to_xy(offset, &x, &y))
            return false;
        // The toolkit gives the character's left edge and its line's top.
        fl_font(editor_.textfont(), editor_.textsize());
        const std::string c = Range(offset, buffer_.next_char(offset));
        const int width = c.empty() || c == "\n" ? 0 : static_cast<int>(fl_width(c.c_str(), static_cast<int>(c.size())) + 0.5);
        bounds = {x, y, width, fl_height()};
        if (const Fl_Window* window = editor_.window()) {
            bounds.x += window->x();
            bounds.y += window->y();
        }
        bounds = InPixels(bounds);
        return true;
    }

    int OffsetAt(int x, int y) const override
    {
        // The point in the toolkit's units, inside the window.
        const double scale = pixelsPerUnit ? pixelsPerUnit() : 1.0;
        int ux = static_cast<int>(std::floor(x / scale));
        int uy = static_cast<int>(std::floor(y / scale));
        if (const Fl_Window* window = editor_.window()) {
            ux -= window->x();
            uy -= window->y();
        }
        if (ux < editor_.x() || uy < editor_.y() || ux >= editor_.x() + editor_.w() || uy >= editor_.y() + editor_.h())
            return -1;
        return TextViewQuestions::CharacterAt(editor_, ux, uy);
    }

    Style TextStyle() const override
    {
        Style style;
        const char* face = Fl::get_font(editor_.textfont());
        // The toolkit's names begin with a mark of their style (bold, italic).
        style.fontName = face && *face ? face + 1 : "";
        // A toolkit unit is a pixel at 96 to the inch.
        style.points = editor_.textsize() * 72.0 / 96.0;
        Fl::get_color(editor_.textcolor(), style.foreground[0], style.foreground[1], style.foreground[2]);
        Fl::get_color(editor_.color(), style.background[0], style.background[1], style.background[2]);
        return style;
    }

private:
    // The view answers where its characters are drawn only to its own kind.
    struct TextViewQuestions : Fl_Text_Display {
        static int CharacterAt(const Fl_Text_Display& view, int x, int y)
        {
            return (view.*&TextViewQuestions::xy_to_position)(x, y, CHARACTER_POS);
        }
    };

    std::string Range(int start, int end) const
    {
        // Out-of-range offsets are pulled in and a reversed range becomes empty: in a text of 5
        // bytes, (8, 3) becomes (5, 5).
        start = std::clamp(start, 0, buffer_.length());
        end = std::clamp(end, start, buffer_.length());
        // text_range returns memory from malloc that the caller must free.
        std::unique_ptr<char, decltype(&std::free)> text(buffer_.text_range(start, end), &std::free);
        return std::string(text.get(), static_cast<std::size_t>(end - start));
    }

    // FLTK calls this after the buffer has changed, so erased text comes from the argument and
    // inserted text from the buffer. Replacing 3 bytes at 4 with 5 reports the erasure at 4, then
    // the insertion at 4. A change of style alone has both counts zero and reports nothing.
    static void Modified(int position, int inserted, int erased, int, const char* erasedText, void* data)
    {
        auto& self = *static_cast<TextNode*>(data);
        if (erased > 0 && erasedText)
            atkSide->TextErased(self, position, std::string_view(erasedText, static_cast<std::size_t>(erased)));
        if (inserted > 0)
            atkSide->TextInserted(self, position, self.Range(position, position + inserted));
    }

    Fl_Text_Editor& editor_;
    Fl_Text_Buffer& buffer_;
};

// What the loader hands the widgets to.
class Publisher final : public WidgetPublisher {
public:
    std::unique_ptr<BusPresence> Frame(Fl_Window& window) override
    {
        return std::make_unique<FrameNode>(window, a11y::Role::Frame);
    }
    std::unique_ptr<BusPresence> Alert(Fl_Window& window) override
    {
        return std::make_unique<FrameNode>(window, a11y::Role::Alert);
    }
    std::unique_ptr<BusPresence> Label(Fl_Widget& label) override
    {
        return std::make_unique<WidgetNode>(label, a11y::Role::Label);
    }
    std::unique_ptr<BusPresence> Button(Fl_Button& button) override { return std::make_unique<ButtonNode>(button); }
    std::unique_ptr<BusPresence> Text(Fl_Text_Editor& editor) override { return std::make_unique<TextNode>(editor); }
    std::unique_ptr<BusPresence> PopupMenu(const Fl_Menu_Item* items, const MenuHighlight& highlight) override
    {
        return a11y::NewPopupMenuPresence(items, highlight, *atkSide, &InPixels);
    }
};

} // namespace
} // namespace fltk_backend

extern "C" fltk_backend::WidgetPublisher* cpuidview_accessibility_start(
    const char* programName, fltk_backend::PixelsPerToolkitUnitQuery pixelsPerToolkitUnit)
{
    using namespace fltk_backend;
    static Publisher publisher;
    pixelsPerUnit = pixelsPerToolkitUnit;
    if (!atkSide) {
        atkSide = accessibility::StartAtkSide(programName);
        if (!atkSide)
            return nullptr;
        Fl::add_check(&BeforeWait);
        Fl::event_dispatch(&Dispatch);
    }
    return &publisher;
}
