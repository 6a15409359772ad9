// Implements: whether anybody owns an X selection now, this program
// included: one round trip to the server. Does not: ask the owner what it
// holds (a request and a wait for its answer would cost far more).

#include "Display.h"
#include "Selection.h"

#include <FL/x.H>
#include <X11/Xatom.h>

namespace fltk_backend {

bool SelectionHasOwner(Selection selection)
{
    if (!fl_display)
        return false;
    const Atom atom = selection == Selection::Clipboard ? x11::InternedAtoms().clipboard : XA_PRIMARY;
    return XGetSelectionOwner(fl_display, atom) != None;
}

} // namespace fltk_backend
