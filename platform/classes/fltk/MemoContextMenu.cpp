// Implements: the memo's context menu as the toolkit's pop-up menu: its
// entries, mnemonics and separators as a Windows edit control has them,
// greyed where they would do nothing, opened at the pointer or below the
// caret, and each chosen entry run through the editor's own key for it, so
// that the menu and the keys never differ. The toolkit's menu gives the
// arrows, Enter, Escape and the underlined letters; Home, End, and Up with
// nothing highlighted are handed to it as the arrows that reach the entry
// they name. Which entry is highlighted is learnt from its drawing
// (MenuHighlightWatch), for the bus and for Up.
// Does not: keep the menu between openings (it is made afresh each time, as
// what is greyed depends on the moment), or ask the clipboard's owner what
// it holds: an owner is taken to have text.

#include "MemoContextMenu.h"

#include "DisplaySystem.h"
#include "MenuHighlightWatch.h"
#include "ToolkitInternals.h"
#include "accessibility/Loader.h"
#include "x11/Selection.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <memory>

namespace fltk_backend {
namespace {

// What each entry runs: the editor's binding for that key.
struct EntryKey {
    int key;
    int state;
};

constexpr EntryKey kUndo{'z', FL_CTRL};
constexpr EntryKey kCut{'x', FL_CTRL};
constexpr EntryKey kCopy{'c', FL_CTRL};
constexpr EntryKey kPaste{'v', FL_CTRL};
constexpr EntryKey kDelete{FL_Delete, 0};
constexpr EntryKey kSelectAll{'a', FL_CTRL};

void RunKey(Fl_Text_Editor& editor, const EntryKey& entry)
{
    if (const auto function = editor.bound_key_function(entry.key, entry.state))
        function(entry.key, &editor);
}

// Another program's clipboard is only known to be empty when nobody owns it.
bool ClipboardMayHoldText()
{
    if (ProgramTransfersText())
        return SelectionHasOwner(Selection::Clipboard);
    return Fl::clipboard_contains(Fl::clipboard_plain_text) != 0;
}

int Greyed(bool doesNothing)
{
    return doesNothing ? FL_MENU_INACTIVE : 0;
}

// The toolkit's menu moves its highlight with Up and Down, to the active
// entry before or after, and stops at either end; FLTK 1.4's goes nowhere
// with Up while nothing is highlighted, and neither line's knows Home or
// End. As in Windows' and GTK's menus, Up from nothing goes to the last
// active entry, Home to the first and End to the last: while the menu is
// open, such a key is handed to it as the Downs or Ups that get there.
// Home and End are counted from the active entries alone, so that they get
// there even when taken in the turn of a key before, whose move the menu
// has yet to draw; Up asks the drawing whether anything is highlighted.
class MenuKeys {
public:
    MenuKeys(const Fl_Menu_Item* items, const MenuHighlight& highlight)
        : highlight_(highlight), outer_(current_), dispatchWas_(Fl::event_dispatch())
    {
        for (const Fl_Menu_Item* item = items; item->label(); item = item->next())
            if (item->active())
                ++active_;
        current_ = this;
        Fl::event_dispatch(&MenuKeys::Dispatch);
    }

    ~MenuKeys()
    {
        // The screen reader's module, loaded while the menu was open, puts
        // its own in place of this one and keeps it.
        if (Fl::event_dispatch() == &MenuKeys::Dispatch)
            Fl::event_dispatch(dispatchWas_);
        current_ = outer_;
    }

    MenuKeys(const MenuKeys&) = delete;
    MenuKeys& operator=(const MenuKeys&) = delete;

private:
    static int Dispatch(int event, Fl_Window* window)
    {
        if (!current_)
            return Fl::handle_(event, window);
        MenuKeys& keys = *current_;
        if (event == FL_KEYBOARD && !Fl::event_state(FL_SHIFT | FL_CTRL | FL_ALT | FL_META) && keys.active_ > 0) {
            switch (Fl::event_key()) {
            case FL_Up:
                if (keys.highlight_.highlighted)
                    break;
                [[fallthrough]];
            case FL_End:
                keys.Press(FL_Down, keys.active_, window); // from nothing the first Down goes to the first
                return 1;
            case FL_Home:
                keys.Press(FL_Down, 1, window); // something highlighted, so that Up moves from it
                keys.Press(FL_Up, keys.active_, window);
                return 1;
            default:
                break;
            }
        }
        return keys.dispatchWas_ ? keys.dispatchWas_(event, window) : Fl::handle_(event, window);
    }

    void Press(int key, int times, Fl_Window* window) const
    {
        for (int i = 0; i < times; ++i)
            HandleKeyAs(key, window);
    }

    static inline MenuKeys* current_ = nullptr;

    const MenuHighlight& highlight_;
    MenuKeys* outer_;
    Fl_Event_Dispatch dispatchWas_;
    int active_ = 0;
};

} // namespace

ContextMenuPlace ContextMenuAsked(int event)
{
    if (event == FL_PUSH && Fl::event_button() == FL_RIGHT_MOUSE)
        return ContextMenuPlace::AtPointer;
    if (event != FL_KEYBOARD)
        return ContextMenuPlace::NotAsked;
    const int modifiers = Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META);
    if (Fl::event_key() == FL_F + 10 && modifiers == FL_SHIFT)
        return ContextMenuPlace::AtCaret;
    if (Fl::event_key() == FL_Menu && modifiers == 0)
        return ContextMenuPlace::AtCaret;
    return ContextMenuPlace::NotAsked;
}

void OpenMemoContextMenu(Fl_Text_Editor& editor, ContextMenuPlace place, bool undoable)
{
    Fl_Text_Buffer& buffer = *editor.buffer();
    int start = 0, end = 0;
    const bool selected = buffer.selection_position(&start, &end) != 0 && start != end;
    const bool allSelected = buffer.length() == 0 || (selected && start == 0 && end == buffer.length());

    const Fl_Font font = editor.textfont();
    const Fl_Fontsize size = editor.textsize();
    const Fl_Color color = editor.textcolor();
    const auto entry = [&](const char* label, const EntryKey* key, int flags) {
        return Fl_Menu_Item{label, 0, nullptr, const_cast<EntryKey*>(key), flags, FL_NORMAL_LABEL, font, size, color};
    };
    Fl_Menu_Item items[] = {
        entry("&Undo", &kUndo, Greyed(!undoable) | FL_MENU_DIVIDER),
        entry("Cu&t", &kCut, Greyed(!selected)),
        entry("&Copy", &kCopy, Greyed(!selected)),
        entry("&Paste", &kPaste, Greyed(!ClipboardMayHoldText())),
        entry("&Delete", &kDelete, Greyed(!selected) | FL_MENU_DIVIDER),
        entry("Select &All", &kSelectAll, Greyed(allSelected)),
        Fl_Menu_Item{nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    };

    // The toolkit places a pop-up in the coordinates of the window of the last event.
    int x = Fl::event_x();
    int y = Fl::event_y();
    if (place == ContextMenuPlace::AtCaret) {
        int caretX = 0, caretY = 0;
        if (editor.position_to_xy(editor.insert_position(), &caretX, &caretY)) {
            fl_font(font, size);
            x = caretX;
            y = caretY + fl_height(); // below the caret's line, as a pointer's menu is below the pointer
        } else {
            x = editor.x();
            y = editor.y();
        }
    }

    // Which entry the arrows or the pointer reach is told only by the menu's drawing.
    const MenuHighlightWatch watch(items);
    const std::unique_ptr<BusPresence> onTheBus = MakeAccessibleMenu(items, watch.Highlight());
    const Fl_Menu_Item* chosen = nullptr;
    {
        // Only while the menu is open: what the chosen entry runs may wait in the loop for a paste.
        const MenuKeys keys(items, watch.Highlight());
        chosen = items->popup(x, y, nullptr, nullptr, watch.Owner());
    }
    if (chosen && chosen->active() && chosen->user_data())
        RunKey(editor, *static_cast<const EntryKey*>(chosen->user_data()));
}

} // namespace fltk_backend
