// Implements: the keyboard's input method (dead keys, Compose, an input
// method server such as uim, ibus or fcitx) joined to a window before that
// window has the keyboard. Does not: open the input method (the toolkit does,
// when the display opens, in the locale and with the modifiers Connection
// sets) nor draw the pre-edit text (the server draws it at the caret, which
// the toolkit's editor tells it).
#pragma once

namespace fltk_backend {

// Joins the input context to the window shown last, now, before any keyboard
// focus reaches it. The toolkit joins it only when the focus arrives, and an
// input method server that learns of the window then never sees it gain the
// focus: it passes every key through unconverted until the window loses the
// focus and gains it again. Call after showing a window, and after a window
// in front of another goes, so that the one left is joined again. Nothing on
// Wayland, where the compositor's text input is the toolkit's.
void JoinInputMethodToNewestWindow();

} // namespace fltk_backend
