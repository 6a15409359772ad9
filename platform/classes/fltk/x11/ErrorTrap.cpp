// Implements: ErrorTrap. Does not: handle errors outside a trap; those go to
// the handler the connection installs when it opens (Connection.cpp).

#include "ErrorTrap.h"

namespace fltk_backend::x11 {
namespace {
ErrorTrap* innermost = nullptr;
} // namespace

ErrorTrap::ErrorTrap(Display* display) : display_(display), enclosing_(innermost)
{
    XSync(display_, False);
    previous_ = XSetErrorHandler(&ErrorTrap::OnError);
    innermost = this;
}

ErrorTrap::~ErrorTrap()
{
    XSync(display_, False);
    XSetErrorHandler(previous_);
    innermost = enclosing_;
}

bool ErrorTrap::ErrorCame()
{
    XSync(display_, False);
    return errorCame_;
}

int ErrorTrap::OnError(Display*, XErrorEvent*)
{
    if (innermost)
        innermost->errorCame_ = true;
    return 0;
}

} // namespace fltk_backend::x11
