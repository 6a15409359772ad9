// The least Win32 program with the same window as ours: a button and a
// multi-line edit with the same geometry and font, and a click that appends
// the same eight lines at the end of the edit's text in the plainest way the
// system offers. The Windows click benchmark's yardstick.
#include "CpuidInstruction.h"

#include <windows.h>

#include <cstdio>

namespace {

HWND edit = nullptr;

void AppendLeaves()
{
    for (int leaf = 1; leaf <= 8; ++leaf) {
        const CpuidRegisters r = ExecuteCpuid(leaf, 0);
        char piece[40];
        const int length = GetWindowTextLengthW(edit); // in the edit's own characters, not converted
        std::snprintf(piece, sizeof piece, "%s%08lX%08lX%08lX%08lX", length ? "\r\n" : "",
                      static_cast<unsigned long>(r.eax), static_cast<unsigned long>(r.ebx),
                      static_cast<unsigned long>(r.edx), static_cast<unsigned long>(r.ecx));
        SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(length), length);
        SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece));
    }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
            AppendLeaves();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = &WindowProc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = "MinimalForm";
    RegisterClassA(&cls);
    HWND form = CreateWindowExA(0, cls.lpszClassName, "Form1", WS_OVERLAPPEDWINDOW, 331, 125, 928, 480, nullptr,
                                nullptr, instance, nullptr);
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
    HWND button = CreateWindowExA(0, "BUTTON", "Button1", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 176, 72,
                                  75, 25, form, reinterpret_cast<HMENU>(1), instance, nullptr);
    edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "Memo1",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                               ES_WANTRETURN,
                           320, 72, 409, 89, form, reinterpret_cast<HMENU>(2), instance, nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(edit, EM_SETLIMITTEXT, 0, 0);
    ShowWindow(form, show);
    SetFocus(button);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageA(form, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    DeleteObject(font);
    return 0;
}
