// Implements: what every control's peer shares: its toolkit widget, made at
// its place in the form's group, sized and focused there. Does not: anything
// a single kind of control does (ButtonPeer.cpp, MemoPeer.cpp).
#pragma once

#include "backend/Backend.h"

#include <FL/Fl.H>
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

// What every child control's peer does the same way: it holds its widget,
// made at its place, puts it in the form's group, and sizes and focuses it.
template <class Peer, class WidgetType>
class FltkControl : public Peer, public FltkWidgetPeer {
public:
    FltkControl(backend::FormPeer& parent, const backend::Bounds& bounds)
        : widget_(bounds.left, bounds.top, bounds.width, bounds.height)
    {
        ParentOf(parent).Group().add(widget_);
    }

    ~FltkControl() override
    {
        if (widget_.parent())
            widget_.parent()->remove(widget_);
    }

    Fl_Widget& Widget() override { return widget_; }
    void SetBounds(const backend::Bounds& b) override { widget_.resize(b.left, b.top, b.width, b.height); }
    void SetFocus() override { widget_.take_focus(); }
    bool Focused() const override { return Fl::focus() == &widget_; }

protected:
    mutable WidgetType widget_; // the toolkit's queries are not const
};

} // namespace fltk_backend
