// Implements: the message box (backend::ShowMessageBox), the system's own,
// task-modal, with an error icon and OK. Does not: any other button.

#include "backend/Backend.h"

#include <windows.h>

#include <string>

void backend::ShowMessageBox(std::string_view title, std::string_view text)
{
    const std::string caption(title);
    const std::string message(text);
    MessageBoxA(GetActiveWindow(), message.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}
