// Implements: JoinInputMethodToNewestWindow through the toolkit's public
// input method switch. Does not: anything when no input method opened (the
// toolkit then reads keys through the locale's compose table alone).

#include "InputMethod.h"

#include "fltk/DisplaySystem.h"

#include <FL/Fl.H>

namespace fltk_backend {

void JoinInputMethodToNewestWindow()
{
    if (!DisplayOpened() || OpenedDisplaySystem() != DisplaySystem::X11)
        return;
    // Both toolkit lines join the context to the first of their windows
    // here, the one shown or raised last, and give it the input method's
    // focus; the server then watches that window's focus from now on.
    Fl::enable_im();
    SendDisplayRequestsNow();
}

} // namespace fltk_backend
