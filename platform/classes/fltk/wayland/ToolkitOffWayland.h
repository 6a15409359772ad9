// Implements: the switch by which a program keeps FLTK 1.4 on X11 although
// a Wayland compositor is there (the toolkit looks the name up in the
// program when it opens its display). Does not: exist for FLTK 1.3.
#pragma once

// Its name is the toolkit's, so it is outside the backend's namespace.
extern bool fl_disable_wayland;
