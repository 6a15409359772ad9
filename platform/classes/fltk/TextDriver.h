#pragma once

namespace fltk_backend {

// Makes the screen measure and draw long strings in pieces, drawing only
// the pieces that can be seen. Once the display is open.
void DrawLongTextInPieces();

} // namespace fltk_backend
