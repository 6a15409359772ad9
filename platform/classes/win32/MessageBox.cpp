#include "backend/Backend.h"

#include "classes/TestHooks.h"

#include <windows.h>

#include <string>

namespace {
std::string pendingText;
UINT_PTR probeTimer = 0;

// Runs inside the message box's own modal loop, once the box is up.
void CALLBACK ReportShownBox(HWND, UINT, UINT_PTR, DWORD)
{
    KillTimer(nullptr, probeTimer);
    probeTimer = 0;
    test_hooks::NotifyMessageBoxShown(pendingText);
}
} // namespace

void backend::ShowMessageBox(std::string_view title, std::string_view text)
{
    const std::string caption(title);
    pendingText.assign(text);
    if (test_hooks::HasMessageBoxObserver())
        probeTimer = SetTimer(nullptr, 0, 50, &ReportShownBox);
    MessageBoxA(GetActiveWindow(), pendingText.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
    if (probeTimer) {
        KillTimer(nullptr, probeTimer);
        probeTimer = 0;
    }
}
