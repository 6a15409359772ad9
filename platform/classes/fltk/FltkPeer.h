#pragma once

#include "backend/Backend.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>

namespace fltk_backend {

// What a child control needs of the form that holds it.
class FltkParent {
public:
    virtual Fl_Group& Group() = 0;

protected:
    ~FltkParent() = default;
};

FltkParent& ParentOf(backend::FormPeer& form);

// A control backed by one toolkit widget, placed in its form's group.
class FltkWidgetPeer {
public:
    virtual Fl_Widget& Widget() = 0;

protected:
    ~FltkWidgetPeer() = default;
};

} // namespace fltk_backend
