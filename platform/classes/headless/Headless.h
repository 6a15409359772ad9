// Implements: the headless backend's state as tests read and drive it.
// Does not: draw, or need a display; the shipped library has none of it.
#pragma once

// The headless backend as its tests see it. Windows and controls exist only
// as the state they were given; nothing is drawn and no display is needed.
// A test reads that state, acts as the user would (a click, typing, a
// request to close), feeds the message loop and makes chosen operations
// fail. Only the test-only class library has this; the shipped one does not.

#include "backend/Backend.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace headless {

class Form;

// What every native control holds, as the class library last set it.
class Control {
public:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const backend::Bounds& Bounds() const noexcept { return bounds_; }
    // As the control was made with it, or last given it.
    const std::optional<TFont>& Font() const noexcept { return font_; }
    bool HasFocus() const noexcept;
    // How often the bounds and the font were set after the control was made
    // with them, to see what a change costs.
    int BoundsChanges() const noexcept { return boundsChanges_; }
    int FontChanges() const noexcept { return fontChanges_; }
    // The form the control is on; nullptr for a form.
    Form* Parent() const noexcept { return parent_; }

protected:
    Control(Form* parent, const backend::Bounds& bounds, const TFont& font);
    virtual ~Control();

    void StoreBounds(const backend::Bounds& bounds);
    void StoreFont(const TFont& font);
    void TakeFocus() noexcept;

private:
    Form* parent_;
    backend::Bounds bounds_;
    std::optional<TFont> font_;
    int boundsChanges_ = 0;
    int fontChanges_ = 0;
};

class Button : public Control {
public:
    const std::string& Caption() const noexcept { return caption_; }
    // What the user's click does: the button's handler runs now.
    void Click();

protected:
    Button(Form* parent, const backend::ControlSettings& settings, std::string_view caption,
           std::function<void()> onClick)
        : Control(parent, settings.bounds, settings.font), caption_(caption), onClick_(std::move(onClick))
    {
    }
    std::string caption_;

private:
    std::function<void()> onClick_;
};

// Text in '\n' terms, with the user's caret and selection: a selection runs
// from `start` to `end`, and an empty one is the caret.
class Memo : public Control {
public:
    struct Selection {
        std::size_t start = 0;
        std::size_t end = 0;
        friend bool operator==(const Selection&, const Selection&) = default;
    };

    const std::string& Text() const noexcept { return text_; }
    const Selection& Selected() const noexcept { return selection_; }
    // As the user selects with the mouse or the keyboard; clamped to the text.
    void Select(std::size_t start, std::size_t end);
    // As the user types or pastes: replaces the selection, leaves the caret after it.
    void Type(std::string_view text);

protected:
    Memo(Form* parent, const backend::ControlSettings& settings, std::string_view text)
        : Control(parent, settings.bounds, settings.font), text_(text)
    {
    }
    std::string text_;
    Selection selection_;
    std::function<void(std::size_t from)> changed_; // the class library's, told of the user's changes
};

class Form : public Control {
public:
    const std::string& Caption() const noexcept { return caption_; }
    // As the window was made with it, or last given it.
    const std::optional<TColor>& Color() const noexcept { return color_; }
    // The resource of the icon that the window shows.
    const std::string& Icon() const noexcept { return icon_; }
    bool Visible() const noexcept { return visible_; }
    // The controls on the form, in the order they were created.
    const std::vector<Control*>& Controls() const noexcept { return controls_; }
    // As the form last gave it: the controls in the order that Tab moves through them.
    const std::vector<Control*>& TabOrder() const noexcept { return tabOrder_; }
    // How often the form gave it.
    int TabOrderChanges() const noexcept { return tabOrderChanges_; }
    // The form's only button or memo, or nullptr.
    Button* FindButton() const;
    Memo* FindMemo() const;

    // As the user or the window manager asks to close the window.
    void RequestClose();
    // As the window arrives on a screen of `dpi` dots per inch, where the
    // system suggests `suggested` for its outer frame.
    void MoveToScreen(int dpi, const backend::Bounds& suggested);
    int ScreenDpi() const noexcept { return screenDpi_; }

protected:
    Form(const backend::FormSettings& settings, std::function<void()> onCloseRequest);
    ~Form() override;

    std::string caption_;
    std::optional<TColor> color_;
    std::string icon_;
    bool visible_ = false;
    std::vector<Control*> tabOrder_;
    int tabOrderChanges_ = 0;
    std::function<void()> onCloseRequest_;
    std::function<void(int, const backend::Bounds&)> onScreenDpi_;
    int screenDpi_;

private:
    friend class Control;
    std::vector<Control*> controls_;
};

// The forms whose native windows exist now, oldest first.
std::vector<Form*> Forms();

// The density of the screen that forms created from now on are on (96 unless set).
void SetScreenDpi(int dpi);

// The frame a window manager puts around a form's window: its client area
// is what the frame leaves of the outer bounds.
struct FrameThickness {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};
// The monitor's work area that forms made from now on, or moved to another
// density, are given (empty, so that nothing is fitted, unless set), and
// the frame around them.
void SetWorkArea(const backend::WorkArea& area, const FrameThickness& frame = {});
// Where the forms asked for the work area, oldest first.
const std::vector<backend::Bounds>& WorkAreaQueries();

// ---- The message loop ----

// Queues `task` as the next event after those already waiting. Waiting for a
// message runs the first task; processing messages runs those that were
// waiting. Waiting with nothing queued fails at once, loudly: no one else
// could ever post anything.
void Post(std::function<void()> task);
std::size_t PendingTasks();
// How often the program has waited for a message: 0 while it never entered
// its message loop.
int MessageLoopWaits();

// ---- Message boxes ----

struct MessageBox {
    std::string title;
    std::string text;
};
// Every box the program showed, oldest first. Showing returns at once, as if
// the user had pressed OK.
const std::vector<MessageBox>& MessageBoxes();

// ---- Faults ----

enum class Operation {
    InitializeToolkit,
    CreatePeer, // any form, button or memo
    AppendLine,
    SetText, // and a memo made with text
    ShowMessageBox,
    HideForm, // as the window closes
};
// The `n`-th call of `operation` from now on throws what `raise` throws, by
// default std::bad_alloc, as memory running out would; the calls before it
// and after it succeed. n = 0 turns that fault off.
void FailOn(Operation operation, int n, std::function<void()> raise = {});

// Forgets the message boxes, the queued tasks, the faults and the count of
// waits, and sets the screen back to 96 dpi. Forms that still exist stay.
void Reset();

} // namespace headless
