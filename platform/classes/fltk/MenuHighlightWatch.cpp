// Implements: the highlight of an open pop-up menu learnt from its drawing:
// a box type drawn as the toolkit's flat box, set as the menu's highlight
// box (the box the toolkit draws behind the highlighted entry, and behind
// no other, before that entry's label), and a label type drawn and measured
// as the toolkit's plain label, whose text says which entry it is. A label
// drawn just after the highlight box is the highlighted entry; an entry
// drawn without it is not highlighted (the toolkit redraws the entry the
// highlight left, and the one it reached). Where each label is drawn is
// where the entry is, for a reader that follows the pointer.
// Does not: look at the toolkit's private state: only its public box and
// label hooks, with the order in which a menu entry is drawn (its
// background, then its label), on FLTK 1.3 and 1.4 alike.

#include "MenuHighlightWatch.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

namespace fltk_backend {
namespace {

constexpr Fl_Boxtype kHighlightBox = FL_FREE_BOXTYPE;
constexpr Fl_Labeltype kWatchedLabel = FL_FREE_LABELTYPE;

MenuHighlightWatch* current = nullptr; // the watch of the menu open now

void DrawHighlightBox(int x, int y, int w, int h, Fl_Color color)
{
    fl_rectf(x, y, w, h, color);
    if (current)
        current->HighlightBoxDrawn();
}

void DrawWatchedLabel(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align)
{
    fl_font(label->font, label->size);
    fl_color(static_cast<Fl_Color>(label->color));
    fl_draw(label->value, x, y, w, h, align, label->image);
    if (current)
        current->LabelDrawn(label->value, x, y, w, h);
}

void MeasureWatchedLabel(const Fl_Label* label, int& w, int& h)
{
    fl_font(label->font, label->size);
    fl_measure(label->value, w, h);
}

// The menu is drawn as the loop is about to wait, after the loop's checks
// (where the bus hears of changes) have run: an idle turn makes the loop
// come round once more, its checks then seeing the highlight just drawn.
void OneMoreTurn(void*)
{
    Fl::remove_idle(&OneMoreTurn);
}

void RegisterTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Fl::set_boxtype(kHighlightBox, &DrawHighlightBox, 0, 0, 0, 0);
    Fl::set_labeltype(kWatchedLabel, &DrawWatchedLabel, &MeasureWatchedLabel);
}

} // namespace

MenuHighlightWatch::MenuHighlightWatch(Fl_Menu_Item* items) : items_(items), outer_(current)
{
    RegisterTypes();
    for (Fl_Menu_Item* item = items_; item->label(); ++item)
        item->labeltype(kWatchedLabel);
    highlight_.places.resize(static_cast<std::size_t>(items_->size() - 1));
    // Made in no group: the toolkit places the menu by the last event's
    // window, as it does with no widget, only for a widget in no window.
    Fl_Group* const group = Fl_Group::current();
    Fl_Group::current(nullptr);
    owner_ = std::make_unique<Fl_Menu_Button>(0, 0, 0, 0);
    Fl_Group::current(group);
    owner_->down_box(kHighlightBox);
    current = this;
}

MenuHighlightWatch::~MenuHighlightWatch()
{
    current = outer_;
}

void MenuHighlightWatch::LabelDrawn(const char* label, int x, int y, int w, int h)
{
    const bool highlighted = boxDrawn_;
    boxDrawn_ = false;
    const Fl_Menu_Item* entry = nullptr;
    for (const Fl_Menu_Item* item = items_; item->label(); ++item)
        if (item->label() == label)
            entry = item;
    if (!entry)
        return; // another label drawn meanwhile, in another window
    highlight_.places[static_cast<std::size_t>(entry - items_)] = {x, y, w, h};
    const MenuHighlight was = highlight_;
    if (highlighted) {
        highlight_.highlighted = entry;
        highlight_.lastHighlighted = entry;
    } else if (highlight_.highlighted == entry) {
        highlight_.highlighted = nullptr;
    }
    if (highlight_.highlighted != was.highlighted && !Fl::has_idle(&OneMoreTurn))
        Fl::add_idle(&OneMoreTurn);
}

} // namespace fltk_backend
