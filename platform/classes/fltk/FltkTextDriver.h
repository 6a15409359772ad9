#pragma once

namespace fltk_backend {

// Makes the screen's drawing send a long string to the X server in pieces,
// and only the pieces that can be seen. Once the display is open.
void DrawLongTextInPieces();

} // namespace fltk_backend
