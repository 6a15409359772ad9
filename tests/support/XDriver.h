#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Drives windows on an X server as a user and a window manager would:
// real input through the XTEST extension, and the close request a window
// manager sends. Knows nothing of the toolkit the program uses.
class XDriver {
public:
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };

    XDriver(); // opens $DISPLAY; throws std::runtime_error if it cannot
    ~XDriver();
    XDriver(const XDriver&) = delete;
    XDriver& operator=(const XDriver&) = delete;

    // The top-level, mapped window with this title, if there is one now.
    std::optional<unsigned long> FindWindow(const std::string& title) const;
    std::optional<unsigned long> WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) const;
    // Geometry of a window on the screen, in root coordinates.
    Rect Geometry(unsigned long window) const;

    // Returns once the click has left the server's hands for the window under
    // the pointer: clicks made one after another each reach the program where
    // they were made, and before any key sent afterwards. ButtonUp and Drag
    // return so too (ButtonUp only once no other button is held).
    void MoveAndClick(int rootX, int rootY) const;
    // Gives a window the keyboard, as a window manager does when it is chosen.
    void Focus(unsigned long window) const;
    enum Modifier : unsigned { kNone = 0, kShift = 1, kControl = 2 };
    // Presses and releases a key, named as X names keysyms ("Return", "Tab",
    // "space", "Escape"), with the modifiers held down.
    void Key(const std::string& keysym, unsigned modifiers = kNone) const;
    // What a window manager sends when the user closes the window.
    void RequestClose(unsigned long window) const;
    // A key or a mouse button (1: the left) held down and let go as separate steps,
    // and the pointer moved with no button change, for presses a test holds.
    void KeyDown(const std::string& keysym) const;
    void KeyUp(const std::string& keysym) const;
    void MoveTo(int rootX, int rootY) const;
    void ButtonDown(unsigned button = 1) const;
    void ButtonUp(unsigned button = 1) const;
    // The server's key auto-repeat for every key, as `xset r on|off` sets it.
    void SetAutoRepeat(bool on) const;
    // WM_CLASS: the instance name and the class name; empty if not set.
    std::pair<std::string, std::string> ClassHint(unsigned long window) const;
    void Sync() const;
    // The window's icon as the window manager reads it: width, height, then
    // one ARGB value per pixel; empty if it has none.
    std::vector<unsigned long> Icon(unsigned long window) const;

    // How many lines of dark text an area of a window shows now: bands of
    // pixel rows with dark pixels in them (`area` in window coordinates).
    int TextLines(unsigned long window, const Rect& area) const;
    // Those bands, top to bottom: each one's first row (in the area) and height.
    struct Band {
        int top;
        int height;
    };
    std::vector<Band> TextBands(unsigned long window, const Rect& area) const;

    // The sentinel, for a program in another process. The server hands a
    // client its input in the order it was sent, so once an event sent after
    // some input has been handled, so has that input. After input whose
    // effect is that nothing happens, `send` a sentinel whose effect that
    // input cannot have caused (Space on the focused button: its lines in the
    // memo) and poll `arrived` until it holds; assert afterwards. A window
    // manager's grab may hold clicks back while keys go on: after clicks,
    // the sentinel is a click.
    bool AwaitSentinel(const std::function<void()>& send, const std::function<bool()>& arrived,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

    // Reports top-level windows as the server maps them, from now on (call it
    // before the program starts so that none is missed).
    void WatchMaps() const;
    // The next top-level window mapped since, as soon as the server says so.
    std::optional<unsigned long> WaitForMap(std::chrono::milliseconds timeout) const;
    // What a user asks of the window manager, the way pagers, task bars,
    // xdotool and wmctrl ask it.
    // The outer rectangle of the window manager's frame around the window
    // (the window itself when nobody manages it).
    Rect Frame(unsigned long window) const;
    void Iconify(unsigned long window) const;  // minimise
    // Asks for the window at x, y and of that size, as a program's own move does.
    void MoveResize(unsigned long window, const Rect& to) const;
    void Restore(unsigned long window) const;  // from an icon back to the screen
    enum class WmState { kWithdrawn = 0, kNormal = 1, kIconic = 3, kUnknown = -1 };
    WmState State(unsigned long window) const;
    void SwitchToDesktop(int desktop) const;
    void SendToDesktop(unsigned long window, int desktop) const;
    int CurrentDesktop() const;
    int DesktopOf(unsigned long window) const;
    bool Viewable(unsigned long window) const;
    // The window manager's own buttons in the frame's title bar, left to right.
    std::vector<Rect> TitleButtons(unsigned long window) const;
    // Presses the left button at one point, moves and releases at another.
    void Drag(int fromX, int fromY, int toX, int toY) const;
    // The window's size hints: whether the user may size it.
    bool Sizeable(unsigned long window) const;

private:
    struct _XDisplay* display_;
};
