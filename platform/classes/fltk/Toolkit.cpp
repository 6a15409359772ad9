// Implements: the toolkit's start-up (display, window class, scheme, focus,
// accessibility), the message loop's two steps, the program's name, the
// screen's density and its work area. Does not: end the toolkit; it goes with the process.

#include "backend/Backend.h"

#include "DisplaySystem.h"
#include "accessibility/Loader.h"
#include "x11/WorkArea.h"
#include "runtime/Exception.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <string>
#include <string_view>

#include <unistd.h>

// The executable's file name, as it is: what the window's class (WM_CLASS,
// the desktop entry's StartupWMClass), a message box's title and the
// accessibility bus know the program by, whatever its file is called. A
// file name on Linux has no extension to take off: "cpuid.view" is the
// program's whole name. Read with readlink, not std::filesystem, which
// would page in more of the C++ run-time at every start.
std::string backend::ProgramName()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "cpuidview";
    const std::string_view file(path, static_cast<std::size_t>(length));
    return std::string(file.substr(file.find_last_of('/') + 1));
}

void backend::InitializeToolkit()
{
    std::string why;
    if (!fltk_backend::OpenDisplaySystem(why))
        throw Exception(why.c_str());
    // The toolkit's default class would group the window with every other
    // program built on it.
    Fl_Window::default_xclass(backend::ProgramName().c_str());
    Fl::scheme(nullptr);
    Fl::visible_focus(1);
    fltk_backend::StartAccessibility();
}

void backend::ProcessMessages()
{
    Fl::check();
}

void backend::WaitMessage()
{
    Fl::wait();
}

// One screen: wherever the frame is, it is on that screen. On Wayland the
// toolkit scales for each output itself.
int backend::ScreenDpiAt(const Bounds&)
{
    return fltk_backend::DisplayDpi();
}

// A Wayland client cannot place its window, nor learn where the compositor
// put it: the compositor keeps it on an output, and the program asks
// nothing of it.
backend::WorkArea backend::WorkAreaAt(const Bounds& placeAndSize)
{
    std::string why;
    if (!fltk_backend::OpenDisplaySystem(why) ||
        fltk_backend::OpenedDisplaySystem() == fltk_backend::DisplaySystem::Wayland)
        return {};
    return fltk_backend::X11WorkAreaAt(placeAndSize);
}
