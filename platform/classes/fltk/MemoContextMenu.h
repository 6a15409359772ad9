// Implements: the memo's context menu (Undo, Cut, Copy, Paste, Delete,
// Select All), what opens it (a right click, Shift+F10, the Menu key), which
// of its entries are greyed, and its presence on the accessibility bus while
// it is open. Does not: edit the text itself; each entry runs what the
// editor's own key for it runs.

#pragma once

class Fl_Text_Editor;

namespace fltk_backend {

enum class ContextMenuPlace { NotAsked, AtPointer, AtCaret };

// Where the current event asks for the context menu to open, if it does.
ContextMenuPlace ContextMenuAsked(int event);

// Opens the menu and returns once it is closed, the chosen entry (if any)
// done. `undoable`: whether Undo would change anything now.
void OpenMemoContextMenu(Fl_Text_Editor& editor, ContextMenuPlace place, bool undoable);

} // namespace fltk_backend
