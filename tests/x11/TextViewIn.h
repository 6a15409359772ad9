#pragma once
// The toolkit's text view inside a window, for the suites that check what
// the memo's view shows and where it stands. Does not: know which control
// it belongs to (the form has one memo).

#include <FL/Fl_Group.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Widget.H>

inline Fl_Text_Display* TextViewIn(Fl_Widget* widget)
{
    if (auto* view = dynamic_cast<Fl_Text_Display*>(widget))
        return view;
    if (auto* group = widget->as_group())
        for (int i = 0; i < group->children(); ++i)
            if (auto* found = TextViewIn(group->child(i)))
                return found;
    return nullptr;
}
