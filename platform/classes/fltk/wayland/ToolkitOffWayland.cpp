// Implements: the variable of ToolkitOffWayland.h, visible to the toolkit
// when it looks for it among the program's symbols (this file is not
// compiled with hidden visibility). Does not: set it; Session.cpp does,
// when the program goes on X.

#include "ToolkitOffWayland.h"

bool fl_disable_wayland = false;
