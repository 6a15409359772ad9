// Implements: the contract inside the accessibility module between its
// widget side (WidgetBridge.cpp), which shows each widget as a Node, and
// its ATK side (AtkApplication.cpp and the files it uses), driven through
// AtkSide. Text offsets here are bytes of UTF-8; the ATK side turns them
// into characters.
// Does not: name a toolkit or an ATK type: the ATK side sees only nodes.

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fltk_backend::accessibility {

// A frame is the program's window; an alert, a box that tells the user
// something and waits for them; a label, text that only tells; a window,
// one without a frame that holds a pop-up menu, its entries and separators.
enum class Role { Frame, Alert, PushButton, Text, Label, Window, PopupMenu, MenuItem, Separator };

inline bool IsWindow(Role role)
{
    return role == Role::Frame || role == Role::Alert || role == Role::Window;
}

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// One window or control as the bus sees it. Everything is read when it is
// asked for: nothing here is a copy of the form's model.
class Node {
public:
    virtual Role Kind() const = 0;
    virtual std::string Name() const = 0;
    // Children in the order that Tab moves through them.
    virtual std::vector<Node*> Children() const { return {}; }
    virtual Node* Parent() const = 0;
    virtual Rect ScreenBounds() const = 0;
    virtual bool Showing() const = 0;
    virtual bool Focused() const = 0;
    // The window holds the keyboard's focus.
    virtual bool Active() const { return false; }
    // The window is made but not on the screen: minimised (or on another desktop).
    virtual bool Minimized() const { return false; }
    virtual bool GrabFocus() = 0;
    // False for what would do nothing now (a greyed menu entry).
    virtual bool Enabled() const { return true; }
    // The menu entry that the arrows or the pointer have reached.
    virtual bool Selected() const { return false; }

    // A push button: clicked as the mouse would, on the loop's next turn.
    virtual void Click() {}

    // Text.
    virtual int TextLength() const { return 0; }
    virtual std::string Text(int /*start*/, int /*end*/) const { return {}; }
    std::string Text() const { return Text(0, TextLength()); }
    // Where the line that holds `offset` starts, and where it ends (at its
    // line break, or at the end of the text).
    virtual int LineStart(int offset) const { return offset; }
    virtual int LineEnd(int offset) const { return offset; }
    virtual int Caret() const { return 0; }
    virtual void SetCaret(int /*offset*/) {}
    // False when nothing is selected.
    virtual bool Selection(int& /*start*/, int& /*end*/) const { return false; }
    virtual void Select(int /*start*/, int /*end*/) {}
    virtual void Insert(int /*offset*/, std::string_view /*text*/) {}
    virtual void Erase(int /*start*/, int /*end*/) {}
    // The clipboard, as the user's Ctrl+C, Ctrl+X and Ctrl+V use it: copy or
    // cut [start, end), paste at `start`.
    enum class ClipboardUse { Copy, Cut, Paste };
    virtual void UseClipboard(ClipboardUse /*use*/, int /*start*/, int /*end*/) {}
    // Where the character at `offset` is drawn, on the screen; false when
    // it is scrolled out of view.
    virtual bool CharacterBounds(int /*offset*/, Rect& /*bounds*/) const { return false; }
    // The offset of the character drawn at a point of the screen, -1 where
    // no character of the text is drawn there.
    virtual int OffsetAt(int /*x*/, int /*y*/) const { return -1; }
    // How the text is drawn: the whole text has the one style.
    struct Style {
        std::string fontName;
        double points = 0;
        unsigned char foreground[3] = {0, 0, 0};
        unsigned char background[3] = {255, 255, 255};
    };
    virtual Style TextStyle() const { return {}; }

protected:
    ~Node() = default;
};

// A key as the user pressed or released it, for a screen reader to look at
// before the program sees it. The key is an X keysym; the modifiers are the
// X protocol's state bits (Shift 1, Lock 2, Control 4, Mod1 8 ...).
struct Key {
    bool press = true;
    unsigned keysym = 0;
    unsigned modifiers = 0;
    unsigned keycode = 0; // the keyboard's own code for the key, 0 when not known
    unsigned timestamp = 0;
    std::string text;     // what the key types, or the key's name where it types nothing
};

struct PollFd {
    int fd = -1;
    bool read = false;
    bool write = false;
    bool urgent = false;
};

// The module's ATK side. The backend runs the whole of it on its one GUI thread.
class AtkSide {
public:
    virtual ~AtkSide() = default;
    // A window the program has made; its controls are found through it.
    virtual void AddWindow(Node& window) = 0;
    // The node is going away: nothing may be asked of it afterwards.
    virtual void Remove(Node& node) = 0;
    virtual void TextInserted(Node& node, int offset, std::string_view text) = 0;
    virtual void TextErased(Node& node, int offset, std::string_view erased) = 0;
    // Runs just before the backend's loop waits: reports what changed since
    // (focus, caret, selection, a window shown), handles the bus's work
    // that is ready, and fills `fds` with what to wait for: the module looks
    // at them itself on its next turn, the loop has only to wake for them.
    // Returns the longest wait in milliseconds, or -1 for none.
    virtual int BeforeWait(std::vector<PollFd>& fds) = 0;
    // Runs after each of the toolkit's events: what the user's key or click
    // changed is reported before the next one changes it again.
    virtual void AfterEvent() = 0;
    // Offers the key to the screen reader before the program handles it:
    // true when the reader takes it, and the program must then ignore it.
    virtual bool OfferKey(const Key& key) = 0;
};

// Joins the bus as the program of that name: null when it cannot.
AtkSide* StartAtkSide(const char* programName);

} // namespace fltk_backend::accessibility
