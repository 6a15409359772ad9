// Implements: text that other programs drop on the memo, received whole
// however large. Does not: drag text out of this program; a drop of
// anything but text is left to the toolkit.
#pragma once

#include <functional>
#include <string>

class Fl_Widget;

namespace fltk_backend {

// Text that another program drops on `widget` is received here rather than
// by the toolkit, whose transfer of large texts crashes: the toolkit still
// follows the drag (where it would land and whether the widget takes it),
// and on the drop `insert` gets the whole text, as UTF-8, and the place in
// the widget's text where it was dropped. The widget's own handling of the
// release happens first, as before.
void AcceptTextDrops(Fl_Widget& widget, std::function<int()> dropPosition,
                     std::function<void(int position, std::string text)> insert);

// The widget is going away: no drop reaches it any more.
void ForgetTextDrops(Fl_Widget& widget);

} // namespace fltk_backend
