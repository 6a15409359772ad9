#pragma once

// The one interface between the portable class library and a native
// toolkit. Each backend folder implements all of it; nothing else in the
// class library sees a toolkit type.

#include "classes/Graphics.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// What a native control is made with: it appears as it is to be shown,
// without being moved, sized or given its font afterwards.
struct ControlSettings {
    Bounds bounds; // relative to the form's client area, in the screen's pixels
    TFont font;    // its height in the screen's pixels
};

// What the form's window is made with. Its bounds are the outer frame, in
// the screen's pixels.
struct FormSettings {
    Bounds bounds;
    std::string_view caption;
    TColor color = clBtnFace;
    TFont font;
    // The resource of the icon that the window shows; none if empty.
    std::string_view icon;
};

class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    virtual void SetBounds(const Bounds& bounds) = 0;
    virtual void SetFont(const TFont& font) = 0;
    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
};

class FormPeer : public ControlPeer {
public:
    // Left, top, width and height are the outer frame.
    virtual void SetCaption(std::string_view caption) = 0;
    virtual void SetColor(TColor color) = 0;
    // The controls in the order that Tab moves through them.
    virtual void SetTabOrder(std::span<ControlPeer* const> controls) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;
    // Runs `handler` when the form has moved to a screen of another density,
    // with that density and the outer frame the system suggests there. A
    // backend whose screens never change density under a window never runs it.
    virtual void SetScreenDpiHandler(std::function<void(int dpi, const Bounds& suggested)> /*handler*/) {}
    // The client area's size, in the units its controls are placed in, as
    // the window now is (left and top 0). Before a window manager has said
    // what frame it adds, it may be larger than it will be once shown.
    virtual Bounds ClientArea() const = 0;
};

class ButtonPeer : public ControlPeer {
public:
    virtual void SetCaption(std::string_view caption) = 0;
};

// The memo's text as the native control holds it, shows it and lets the
// user edit it. What a line is, and where the program's lines go, is the
// class library's: a peer stores the text and converts it, nothing more.
//
// Text crosses this interface in '\n' terms, each '\n' one line break of
// the control. Positions and lengths count the control's own units (bytes
// in one toolkit, the characters of an EDIT with "\r\n" for a break in the
// other), so that a range can be read by converting only that range, never
// the text before it. The class library only keeps positions that a peer
// gave it.
class MemoPeer : public ControlPeer {
public:
    // Where lines start, each just after a line break. Four bytes each are
    // enough: neither toolkit holds more than 2 GB of text, and the starts
    // of the program's lines cost an eighth of their text, not a quarter.
    using LineStarts = std::vector<std::uint32_t>;

    virtual std::size_t Length() const = 0;
    // Appends to `text` the text from `start` to `end`, which are 0, the
    // length, or the position just after a line break: into a buffer that
    // the caller may keep from line to line. Where `breaks` is given, the
    // position just after each line break read is added to it, in order.
    virtual void Read(std::size_t start, std::size_t end, LineStarts* breaks, std::string& text) const = 0;
    // Adds a line break, if `breakFirst`, and then `text` after the end,
    // keeping the user's caret and selection, and brings the end into view.
    // Adds the position after each break it put in to `breaks`, which has
    // room for them, and returns the new length. Nothing changes if it fails.
    virtual std::size_t Append(bool breakFirst, std::string_view text, LineStarts& breaks) = 0;
    virtual void SetText(std::string_view text) = 0;
    // Runs `handler` after the user, or anyone but the calls above, has
    // changed the text, with a position before which nothing changed
    // (0 where the control cannot say).
    virtual void SetChangeHandler(std::function<void(std::size_t from)> handler) = 0;
};

// `onCloseRequest` runs when the user or the window manager asks to close.
std::unique_ptr<FormPeer> CreateFormPeer(const FormSettings& settings, std::function<void()> onCloseRequest);
std::unique_ptr<ButtonPeer> CreateButtonPeer(FormPeer& parent, const ControlSettings& settings,
                                             std::string_view caption, std::function<void()> onClick);
std::unique_ptr<MemoPeer> CreateMemoPeer(FormPeer& parent, const ControlSettings& settings, std::string_view text);

// The density, in dots per inch, of the screen where a window with this
// outer frame would be: asked before the window is made, so that it is
// made at the size it is to have there.
int ScreenDpiAt(const Bounds& frame);

// The part of a monitor that windows may take, less what the desktop keeps
// for itself (panels, docks), in the units windows are placed and sized in,
// and how many of the screen's pixels one such unit is. An empty area: the
// system places windows itself, and the program does not try to.
struct WorkArea {
    Bounds bounds;
    double pixelsPerUnit = 1;
};

// The work area of the monitor that holds most of a window at `place` (in
// the screen's pixels) of `size` (in the units windows are sized in), or
// the monitor nearest to it.
WorkArea WorkAreaAt(const Bounds& placeAndSize);

void InitializeToolkit();
// Handles every event already waiting and returns.
void ProcessMessages();
// Waits for at least one event and handles what is waiting.
void WaitMessage();
// `title` in UTF-8 (the program's name); `text` in the platform's 8-bit
// strings.
void ShowMessageBox(std::string_view title, std::string_view text);
// The name the program's executable file goes by, without an extension, in
// UTF-8 (on Linux, the file name's bytes as they are).
std::string ProgramName();

} // namespace backend
