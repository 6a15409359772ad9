// Implements: the keyboard's input method (dead keys, Compose, an input
// method server such as uim, ibus or fcitx) joined to a window before that
// window has the keyboard, and the text the server is composing (pre-edit)
// handed to the program to draw at the caret. Does not: open the input
// method (the toolkit does, when the display opens, in the locale and with
// the modifiers Connection sets) nor draw the pre-edit text (the memo does).
#pragma once

#include <string>

namespace fltk_backend {

// Joins the input context to the window shown last, now, before any keyboard
// focus reaches it. The toolkit joins it only when the focus arrives, and an
// input method server that learns of the window then never sees it gain the
// focus: it passes every key through unconverted until the window loses the
// focus and gains it again. Call after showing a window, and after a window
// in front of another goes, so that the one left is joined again. Nothing on
// Wayland, where the compositor's text input is the toolkit's.
//
// The toolkit asks the server to draw the pre-edit text itself, over the
// caret ("over the spot"), with the fonts of the X server: one without core
// fonts for the language (most desktops now) then shows the raw codes of the
// text's character set (`$K$[$s$4` for にほんご). Where the server can hand
// the pre-edit to its client instead, the toolkit's input context is
// replaced with one that does, and the program draws it with the toolkit's
// own fonts.
void JoinInputMethodToNewestWindow();

// Whether the pre-edit text comes to the program (see PreeditText).
bool ProgramDrawsPreedit();

// The text the input method is composing, UTF-8; empty when it composes none.
const std::string& PreeditText();

// Ends the composition where it stands, as a click elsewhere in the text
// must before it moves the caret: the server is reset, and the text it was
// composing, which it hands back on a reset, is returned for the caller to
// put at the caret (empty when nothing was being composed). Without this the
// server went on composing, and the text went wherever the caret went next.
std::string TakeTextBeingComposed();

} // namespace fltk_backend
