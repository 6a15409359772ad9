// Implements: the widget side's nodes of a pop-up menu while the toolkit
// shows it: its window, the menu in it, the entries and separators, and
// which entry is highlighted.
// Does not: call ATK (the ATK side reads the nodes), or drive the menu.

#pragma once

#include "ModuleContract.h"
#include "NodeContract.h"

#include <memory>

namespace fltk_backend::accessibility {

using ToPixels = Rect (*)(const Rect& inToolkitUnits);

// The menu's window is added to the program's windows at once, and shows
// as long as the toolkit's menu holds the pointer and keyboard.
std::unique_ptr<BusPresence> NewPopupMenuPresence(const Fl_Menu_Item* items, const MenuHighlight& highlight,
                                                  AtkSide& side, ToPixels toPixels);

} // namespace fltk_backend::accessibility
