#pragma once

// The one interface between the portable class library and a native
// toolkit. Each backend folder implements all of it; nothing else in the
// class library sees a toolkit type.

#include "classes/Graphics.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace backend {

struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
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
};

class ButtonPeer : public ControlPeer {
public:
    virtual void SetCaption(std::string_view caption) = 0;
};

// Text in '\n' terms; a trailing line break does not start a further line.
class MemoPeer : public ControlPeer {
public:
    // Adds a new last line after whatever the text is, keeping the user's
    // caret and selection, and scrolls the newest line into view. Returns
    // the new line's index without counting the lines anew.
    virtual int AppendLine(std::string_view line) = 0;
    virtual int LineCount() const = 0;
    virtual std::string Line(int index) const = 0;
    virtual std::string Text() const = 0;
    virtual void SetText(std::string_view text) = 0;
};

// `onCloseRequest` runs when the user or the window manager asks to close.
std::unique_ptr<FormPeer> CreateFormPeer(std::function<void()> onCloseRequest);
std::unique_ptr<ButtonPeer> CreateButtonPeer(FormPeer& parent, std::function<void()> onClick);
std::unique_ptr<MemoPeer> CreateMemoPeer(FormPeer& parent);

// The density of the screen that the form is on, in dots per inch.
int ScreenDpi(const FormPeer& form);

void InitializeToolkit();
// Handles every event already waiting and returns.
void ProcessMessages();
// Waits for at least one event and handles what is waiting.
void WaitMessage();
void ShowMessageBox(std::string_view title, std::string_view text);
// The name the program's executable file goes by, without an extension.
std::string ProgramName();

} // namespace backend
