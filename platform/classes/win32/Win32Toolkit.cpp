/*
 * Drains the waiting messages, offering each to PreTranslateFormMessage before dispatch;
 * WaitMessage first sleeps until one arrives.
 */
#include "Win32Peer.h"

void backend::InitializeToolkit() {}

void backend::ProcessMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (win32_backend::PreTranslateFormMessage(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void backend::WaitMessage()
{
    ::WaitMessage();
    ProcessMessages();
}
