// Implements: what the Win32 peers share: a native window found again from
// its handle, a control's bounds, font and focus, the form's keys before
// dispatch, and exceptions kept out of window procedures. Does not: any
// control of its own (ButtonPeer.cpp, MemoPeer.cpp).
#pragma once

#include "backend/Backend.h"

#include <windows.h>

namespace win32_backend {

// One native window of ours, found again from its handle.
class Win32Window {
public:
    Win32Window() = default;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;
    virtual ~Win32Window();

    HWND Handle() const noexcept { return hwnd_; }
    static Win32Window* FromHandle(HWND hwnd);

    // A notification the control sent to its form through WM_COMMAND.
    virtual void OnCommand(WORD /*code*/) {}
    virtual bool IsPushButton() const { return false; }

protected:
    void Attach(HWND hwnd);
    void ApplyFont(const TFont& font);

private:
    HWND hwnd_ = nullptr;
    HFONT font_ = nullptr;
};

// The parts of a control peer that every native window does the same way.
template <class Peer>
class Win32Control : public Peer, public Win32Window {
public:
    void SetBounds(const backend::Bounds& b) override { MoveWindow(Handle(), b.left, b.top, b.width, b.height, TRUE); }
    void SetFont(const TFont& font) override { ApplyFont(font); }
    void SetFocus() override { ::SetFocus(Handle()); }
    bool Focused() const override { return GetFocus() == Handle(); }
};

// A child window of the form, made at its place and with its text.
HWND CreateChild(backend::FormPeer& parent, const char* windowClass, DWORD style, DWORD exStyle,
                 const backend::Bounds& bounds, std::string_view text = {});

// Keyboard handling that a form does before a message is dispatched: Tab
// and Shift+Tab between the controls, Enter on a focused button. True when
// the message was used up.
bool PreTranslateFormMessage(const MSG& msg);

// An exception must not leave a window procedure: the system's frames
// between the dispatch and the procedure cannot be unwound through. It is
// kept instead, and raised again once the dispatch has returned.
void KeepEscapingException() noexcept;
void RaiseKeptException();

template <class Handler>
LRESULT GuardedMessage(Handler&& handler, LRESULT failed) noexcept
{
    try {
        return handler();
    } catch (...) {
        KeepEscapingException();
        return failed;
    }
}

} // namespace win32_backend
