// Implements: ReportUserEdit, shared by the memo's peer and the screen
// reader's bridge, which edits the memo's editor for a reader. Does not: make
// the edit itself, nor touch the program's own appended lines.

#pragma once

#include <FL/Fl_Text_Editor.H>

namespace fltk_backend {

// What the memo's peer shares with the accessibility module, which edits
// the memo's editor for a screen reader: an edit made for the user (typed,
// pasted, dropped, undone, or a screen reader's) is reported as the toolkit
// reports a key typed, the editor marked changed and its callback run when
// it asks for changes.
inline void ReportUserEdit(Fl_Text_Editor& editor)
{
    editor.set_changed();
    if (editor.when() & FL_WHEN_CHANGED)
        editor.do_callback();
}

} // namespace fltk_backend
