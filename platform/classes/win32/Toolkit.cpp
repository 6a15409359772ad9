// Implements: the message loop's two steps (the form's keys first, then
// dispatch, then any exception a window procedure kept), the program's name.
// Does not: initialise anything; Windows needs no toolkit start-up.

#include "Peer.h"

#include <exception>
#include <string>
#include <utility>

void backend::InitializeToolkit() {}

std::string backend::ProgramName()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path, length);
    name.erase(0, name.find_last_of("\\/:") + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

namespace win32_backend {
namespace {
std::exception_ptr keptException;
}

void KeepEscapingException() noexcept
{
    // The first failure is the one to show; what follows from it is not.
    if (!keptException)
        keptException = std::current_exception();
}

void RaiseKeptException()
{
    if (keptException)
        std::rethrow_exception(std::exchange(keptException, nullptr));
}
} // namespace win32_backend

void backend::ProcessMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!win32_backend::PreTranslateFormMessage(msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        win32_backend::RaiseKeptException();
    }
}

void backend::WaitMessage()
{
    ::WaitMessage();
    ProcessMessages();
}
