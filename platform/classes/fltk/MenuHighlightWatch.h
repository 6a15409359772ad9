// Implements: learning which entry of a pop-up menu the toolkit highlights,
// from its drawing of the menu through the toolkit's public hooks: the
// entries get a label type of the program's own, told which entry it draws,
// and the menu a highlight box of the program's own (the box that the
// toolkit draws behind the highlighted entry only), told that the label
// drawn next is the highlighted one. Both draw exactly what the toolkit's
// own flat box and plain label draw.
// Does not: drive the menu, or change what it looks like or does; it knows
// of a change of highlight once the menu has drawn it.

#pragma once

#include "accessibility/ModuleContract.h"

#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Menu_Item.H>

#include <memory>

namespace fltk_backend {

// One open menu's watch, from before it opens until it has closed.
class MenuHighlightWatch {
public:
    // Gives each of `items` (to their end) the watched label type.
    explicit MenuHighlightWatch(Fl_Menu_Item* items);
    ~MenuHighlightWatch();
    MenuHighlightWatch(const MenuHighlightWatch&) = delete;
    MenuHighlightWatch& operator=(const MenuHighlightWatch&) = delete;

    // The widget to open the menu for (Fl_Menu_Item::popup's last argument):
    // it is in no window, and looks like the toolkit's pop-up defaults.
    const Fl_Menu_* Owner() const { return owner_.get(); }
    const MenuHighlight& Highlight() const { return highlight_; }

    // What the toolkit's drawing tells, in its order.
    void HighlightBoxDrawn() { boxDrawn_ = true; }
    void LabelDrawn(const char* label, int x, int y, int w, int h);

private:
    Fl_Menu_Item* items_;
    std::unique_ptr<Fl_Menu_Button> owner_;
    MenuHighlight highlight_;
    bool boxDrawn_ = false;
    MenuHighlightWatch* outer_;
};

} // namespace fltk_backend
