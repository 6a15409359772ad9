// Implements: the message loop's two steps (the form's keys first, then
// dispatch, then any exception a window procedure kept), the program's name.
// Does not: initialise anything; Windows needs no toolkit start-up.

#include "Peer.h"

#include <exception>
#include <string>
#include <utility>

void backend::InitializeToolkit() {}

// In UTF-8, read with the wide API, so that a name outside the system's
// code page keeps its letters in the box's title.
std::string backend::ProgramName()
{
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    for (;;) {
        length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size() || path.size() > 32768)
            break;
        path.resize(path.size() * 2);
    }
    path.resize(length);
    path.erase(0, path.find_last_of(L"\\/:") + 1);
    if (const auto dot = path.rfind(L'.'); dot != std::wstring::npos && dot > 0)
        path.erase(dot);
    if (path.empty())
        return "cpuidview";
    const int size = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string name(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), name.data(), size, nullptr,
                            nullptr);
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
