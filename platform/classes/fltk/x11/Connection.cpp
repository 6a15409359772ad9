// Implements: OpenDisplay (locale, the program-wide error handlers, keys
// that repeat as presses alone, long text drawn in pieces) and
// SendRequestsNow. Does not: close the display, nor see the errors of the
// requests an ErrorTrap covers.

#include "Connection.h"

#include "fltk/ToolkitInternals.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/XKBlib.h>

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
    HandDisplayToToolkit(display);
    DrawLongTextInPieces();
    // A held key then repeats as presses alone, with no release between
    // them that the toolkit would have to recognise as part of a repeat.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    return true;
}

void SendRequestsNow()
{
    XFlush(fl_display);
}

} // namespace fltk_backend
