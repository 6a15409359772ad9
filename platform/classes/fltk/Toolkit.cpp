#include "backend/Backend.h"

#include "accessibility/Loader.h"
#include "TextDriver.h"
#include "Toolkit.h"
#include "runtime/Exception.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/XKBlib.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>

namespace fltk_backend {
namespace {

// The toolkit would install these itself when it opens the display; an X
// error about a window that has gone away must not end the program.
int ReportXError(Display* display, XErrorEvent* error)
{
    char text[128] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    Fl::warning("X error: %s (request %d, resource 0x%lx)", text, error->request_code, error->resourceid);
    return 0;
}

int LoseXConnection(Display*)
{
    Fl::fatal("The connection to the X display %s was lost", XDisplayName(nullptr));
    return 0;
}

// The program's own file name, as X names a program's windows (WM_CLASS):
// the toolkit's default would group them with every other program of it.
std::string ProgramName()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "cpuidview";
    const std::string file(path, static_cast<std::size_t>(length));
    return file.substr(file.find_last_of('/') + 1);
}

} // namespace

bool OpenDisplay(std::string& why)
{
    // Tried once: showing why start-up failed must not wait for a display
    // that did not answer a moment ago.
    static std::string failure;
    if (fl_display)
        return true;
    if (!failure.empty()) {
        why = failure;
        return false;
    }
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        why = failure = "Cannot open the X display: DISPLAY is not set";
        return false;
    }
    std::setlocale(LC_CTYPE, "");
    XSetLocaleModifiers("");
    XSetErrorHandler(&ReportXError);
    XSetIOErrorHandler(&LoseXConnection);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        why = failure = std::string("Cannot open the X display \"") + name + "\"";
        return false;
    }
    fl_open_display(display);
    DrawLongTextInPieces();
    // A held key then repeats as presses alone, with no release between
    // them that the toolkit would have to recognise as part of a repeat.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    return true;
}

} // namespace fltk_backend

#include <filesystem>
#include <string>

std::string backend::ProgramName()
{
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.stem().string();
}

void backend::InitializeToolkit()
{
    std::string why;
    if (!fltk_backend::OpenDisplay(why))
        throw Exception(why.c_str());
    Fl_Window::default_xclass(fltk_backend::ProgramName().c_str());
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
