// Implements (in ToolkitKey.cpp): the toolkit's key event as the screen
// reader is told of it: the X keysym, the modifiers, the keyboard's code,
// the time and the text, as a desktop's own toolkits describe a key.
// Does not: offer the key to anyone (WidgetBridge.cpp does).

#pragma once

#include "NodeContract.h"

namespace fltk_backend::accessibility {

// The key of the toolkit's event now being handled (FL_KEYDOWN or FL_KEYUP).
Key ToolkitKey(bool press);

} // namespace fltk_backend::accessibility
