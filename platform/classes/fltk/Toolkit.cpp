// Implements: the toolkit's start-up (display, window class, scheme, focus,
// accessibility), the message loop's two steps, the program's name and the
// screen's density. Does not: end the toolkit; it goes with the process.

#include "backend/Backend.h"

#include "accessibility/Loader.h"
#include "runtime/Exception.h"
#include "x11/Connection.h"
#include "x11/Dpi.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <filesystem>
#include <string>

// The executable's file name without its extension: what the window's class
// (WM_CLASS, the desktop entry's StartupWMClass), a message box's title and
// the accessibility bus know the program by, whatever its file is called.
std::string backend::ProgramName()
{
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("cpuidview") : path.stem().string();
}

void backend::InitializeToolkit()
{
    std::string why;
    if (!fltk_backend::OpenDisplay(why))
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

// One screen: wherever the frame is, it is on that screen.
int backend::ScreenDpiAt(const Bounds&)
{
    return fltk_backend::ScreenDpi();
}
