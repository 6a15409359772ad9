// Implements: a pop-up menu on the bus as a screen reader expects one: a
// window holding a pop-up menu, holding its entries (named by their labels
// without the mnemonic's mark, greyed ones not enabled) and a separator
// wherever the toolkit draws a divider. The window is the one that holds
// the toolkit's grab while the menu is open; each entry is where its label
// was drawn (an equal share of the menu's height before that). The
// entry the arrows or the pointer have reached is selected and has the
// focus, as a GTK menu's has; the focus stays on it when the pointer leaves
// the menu, and is the menu's until an entry is reached.
// Does not: learn the highlight itself (the backend's MenuHighlightWatch
// does, from the menu's drawing), or choose an entry for a reader.

#include "MenuNodes.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Window.H>

#include <string>
#include <vector>

namespace fltk_backend::accessibility {
namespace {

// The window the toolkit's open menu draws in: it holds the grab.
Fl_Window* OpenMenuWindow()
{
    Fl_Window* window = Fl::grab();
    return window && window->shown() && window->visible() ? window : nullptr;
}

// "Cu&t" reads "Cut", "&&" is an ampersand.
std::string WithoutMnemonic(const char* label)
{
    std::string name;
    for (const char* c = label ? label : ""; *c; ++c) {
        if (*c == '&' && c[1])
            ++c;
        name += *c;
    }
    return name;
}

class MenuPart : public Node {
public:
    MenuPart(Role role, Node* parent, ToPixels toPixels) : role_(role), parent_(parent), toPixels_(toPixels) {}
    virtual ~MenuPart() = default;

    Role Kind() const override { return role_; }
    std::string Name() const override { return {}; }
    Node* Parent() const override { return parent_; }
    bool Showing() const override { return OpenMenuWindow() != nullptr; }
    bool Focused() const override { return false; }
    bool GrabFocus() override { return false; }

    Rect ScreenBounds() const override
    {
        const Fl_Window* window = OpenMenuWindow();
        return window ? toPixels_({window->x(), window->y(), window->w(), window->h()}) : Rect{};
    }

private:
    Role role_;
    Node* parent_;

protected:
    ToPixels toPixels_;
};

class EntryNode final : public MenuPart {
public:
    // `slot` of `slots`: where the entry lies in the menu's height.
    EntryNode(const Fl_Menu_Item* item, const MenuHighlight& highlight, Node* menu, int slot, int slots,
              ToPixels toPixels)
        : MenuPart(item ? Role::MenuItem : Role::Separator, menu, toPixels), item_(item), highlight_(highlight),
          slot_(slot), slots_(slots)
    {
    }

    std::string Name() const override { return item_ ? WithoutMnemonic(item_->label()) : std::string(); }
    bool Enabled() const override { return !item_ || item_->active(); }
    bool Selected() const override { return item_ && Showing() && highlight_.highlighted == item_; }
    bool Focused() const override { return item_ && Showing() && highlight_.lastHighlighted == item_; }

    Rect ScreenBounds() const override
    {
        const Fl_Window* window = OpenMenuWindow();
        if (!window)
            return {};
        if (item_) {
            if (const auto* drawn = DrawnAt(slot_); drawn)
                return toPixels_({window->x() + drawn->x, window->y() + drawn->y, drawn->width, drawn->height});
        } else if (const auto* above = DrawnAt(slot_ - 1), *below = DrawnAt(slot_); above && below) {
            // A separator is the line between two entries.
            const int top = above->y + above->height;
            return toPixels_({window->x() + above->x, window->y() + top, above->width, below->y - top});
        }
        // Not drawn yet: an equal share of the menu's height, as the toolkit
        // lays out entries of one font.
        const int border = Fl::box_dy(window->box());
        const int inside = window->h() - 2 * border;
        const int top = window->y() + border + inside * slot_ / slots_;
        const int bottom = item_ ? window->y() + border + inside * (slot_ + 1) / slots_ : top;
        return toPixels_({window->x(), top, window->w(), bottom - top});
    }

private:
    const MenuHighlight::Place* DrawnAt(int slot) const
    {
        if (slot < 0 || static_cast<std::size_t>(slot) >= highlight_.places.size())
            return nullptr;
        const MenuHighlight::Place& place = highlight_.places[static_cast<std::size_t>(slot)];
        return place.width > 0 && place.height > 0 ? &place : nullptr;
    }

    const Fl_Menu_Item* item_; // null for a separator
    const MenuHighlight& highlight_;
    int slot_;
    int slots_;
};

class MenuNode final : public MenuPart {
public:
    MenuNode(const Fl_Menu_Item* items, const MenuHighlight& highlight, Node* window, ToPixels toPixels)
        : MenuPart(Role::PopupMenu, window, toPixels), highlight_(highlight)
    {
        const int count = items->size() - 1; // the terminating entry is counted too
        for (int i = 0; i < count; ++i) {
            const Fl_Menu_Item* item = &items[i];
            entries_.push_back(std::make_unique<EntryNode>(item, highlight, this, i, count, toPixels));
            if ((item->flags & FL_MENU_DIVIDER) && i + 1 < count)
                entries_.push_back(std::make_unique<EntryNode>(nullptr, highlight, this, i + 1, count, toPixels));
        }
    }

    std::vector<Node*> Children() const override
    {
        std::vector<Node*> children;
        for (const auto& entry : entries_)
            children.push_back(entry.get());
        return children;
    }

    // The keyboard is the menu's while it is open, its entry's once one is reached.
    bool Focused() const override { return Showing() && !highlight_.lastHighlighted; }

    std::vector<std::unique_ptr<EntryNode>>& Entries() { return entries_; }

private:
    const MenuHighlight& highlight_;
    std::vector<std::unique_ptr<EntryNode>> entries_;
};

class MenuWindowNode final : public MenuPart, public BusPresence {
public:
    MenuWindowNode(const Fl_Menu_Item* items, const MenuHighlight& highlight, AtkSide& side, ToPixels toPixels)
        : MenuPart(Role::Window, nullptr, toPixels), side_(side), menu_(items, highlight, this, toPixels)
    {
        side_.AddWindow(*this);
    }

    ~MenuWindowNode() override
    {
        for (const auto& entry : menu_.Entries())
            side_.Remove(*entry);
        side_.Remove(menu_);
        side_.Remove(*this);
    }

    std::vector<Node*> Children() const override { return {const_cast<MenuNode*>(&menu_)}; }
    // The menu holds the keyboard while it is open: its window is the active one.
    bool Active() const override { return Showing(); }

private:
    AtkSide& side_;
    MenuNode menu_;
};

} // namespace

std::unique_ptr<BusPresence> NewPopupMenuPresence(const Fl_Menu_Item* items, const MenuHighlight& highlight,
                                                  AtkSide& side, ToPixels toPixels)
{
    return std::make_unique<MenuWindowNode>(items, highlight, side, toPixels);
}

} // namespace fltk_backend::accessibility
