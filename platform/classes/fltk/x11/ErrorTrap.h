// Implements: a scope whose X errors are its own to see rather than the
// program's to report, for requests to other programs' windows, which may
// be gone by the time they arrive. Does not: say which request failed, nor
// outlive a lost connection, which ends the program (Connection.cpp).
#pragma once

#include <X11/Xlib.h>

namespace fltk_backend::x11 {

// Waits for the server to answer every request made before it, so that
// their errors still go to the handler that was there; then takes the
// errors of the requests made while it lives, and on its end waits for
// those too and puts the previous handler back.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Whether a request made so far in this scope failed (waits for the
    // server's answer).
    bool ErrorCame();

private:
    static int OnError(Display* display, XErrorEvent* error);

    Display* display_;
    XErrorHandler previous_;
    ErrorTrap* enclosing_;
    bool errorCame_ = false;
};

} // namespace fltk_backend::x11
