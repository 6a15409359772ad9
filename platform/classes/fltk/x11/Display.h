// Implements: the display state the X files share: the screen's root window
// and every atom they name, interned together in one round trip the first
// time one is needed, so that a start-up that needs none asks for none.
// Does not: open the display (Connection.cpp), nor name the accessibility
// bus, which is asked for only if it exists and so never created here.
#pragma once

#include <X11/Xlib.h>

namespace fltk_backend::x11 {

struct Atoms {
    // Selections, and the kinds of text that go through them.
    Atom clipboard;
    Atom targets; // what the owner offers
    Atom incr; // a selection that comes in pieces
    Atom utf8String;
    Atom text;
    Atom compoundText;
    Atom textPlain;
    Atom textPlainUtf8;      // "text/plain;charset=UTF-8"
    Atom textPlainUtf8Lower; // "text/plain;charset=utf-8"
    Atom textUriList;
    Atom receivedSelection; // the property other programs put our paste in
    Atom timeProbe;         // a property changed only for the server to say the time
    // Drag and drop between programs.
    Atom xdndEnter;
    Atom xdndLeave;
    Atom xdndDrop;
    Atom xdndFinished;
    Atom xdndTypeList;
    Atom xdndSelection;
    Atom xdndActionCopy;
    // The window manager.
    Atom netSupported;
    Atom netFrameExtents;
    Atom netRequestFrameExtents;
    // The desktop.
    Atom netWorkarea;
    Atom netCurrentDesktop;
};

// The display must be open.
const Atoms& InternedAtoms();

Window Root();

} // namespace fltk_backend::x11
