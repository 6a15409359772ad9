// Implements: the ATK objects that stand for the program and its nodes on
// the bus: made, tied to their node, and cut loose from it.
// Does not: keep track of which object is whose (AtkApplication does) or
// report changes to the bus.

#pragma once

#include "NodeContract.h"

#include <atk/atk.h>

namespace fltk_backend::accessibility {

// The application object: the root of the program's tree on the bus.
AtkObject* NewApplicationObject();

// The object of a node, of the GObject type and with the ATK role that its
// kind asks for; its parent is left to the caller to set.
AtkObject* NewNodeObject(Node& node);

// The node has gone: the object answers as defunct from now on.
void DetachNode(AtkObject* object);

// The node an object stands for; null once the node has gone.
Node* NodeOf(gpointer object);

// Where the object is among its parent's children, -1 when it is not.
gint IndexInParent(AtkObject* object);

} // namespace fltk_backend::accessibility
