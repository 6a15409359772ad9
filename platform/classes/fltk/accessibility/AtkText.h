// Implements: the ATK text and editable-text interfaces of the memo's
// object, over its node, in characters.
// Does not: make the object or its type (AtkObjects.cpp does).

#pragma once

#include <glib.h>

namespace fltk_backend::accessibility {

// GInterfaceInitFunc for AtkText and AtkEditableText.
void InitTextInterface(gpointer iface, gpointer data);
void InitEditableTextInterface(gpointer iface, gpointer data);

} // namespace fltk_backend::accessibility
