// Implements: Win32Window: a native window tied to its peer, its font made
// from the form's, both destroyed with the peer. Does not: make the window;
// each peer does (CreateChild for controls).

#include "Peer.h"

namespace win32_backend {

Win32Window::~Win32Window()
{
    if (hwnd_) {
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (font_)
        DeleteObject(font_);
}

void Win32Window::Attach(HWND hwnd)
{
    hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Window* Win32Window::FromHandle(HWND hwnd)
{
    return hwnd ? reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)) : nullptr;
}

void Win32Window::ApplyFont(const TFont& font)
{
    HFONT created = CreateFontA(font.Height, 0, 0, 0, font.Style.bold ? FW_BOLD : FW_NORMAL, font.Style.italic,
                                font.Style.underline, font.Style.strikeOut,
                                font.Charset == TFontCharset::Ansi ? ANSI_CHARSET : DEFAULT_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                font.Name.c_str());
    if (!created)
        return;
    SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(created), TRUE);
    if (font_)
        DeleteObject(font_);
    font_ = created;
}

} // namespace win32_backend
