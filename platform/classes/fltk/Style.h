// Implements: colours and fonts in the toolkit's terms: system colours as the
// toolkit's own, a form's font as a face registered once, and its size and
// colour. Does not: underline or strike-out.
#pragma once

#include "classes/Graphics.h"

#include <FL/Enumerations.H>

namespace fltk_backend {

Fl_Color ToFlColor(TColor color);

struct ResolvedFont {
    Fl_Font face;
    Fl_Fontsize size;
    Fl_Color color;
};

// The toolkit font for a form's font: the named typeface where the system
// has it (fontconfig substitutes its sans-serif otherwise), at the
// character height the form asks for.
ResolvedFont ResolveFont(const TFont& font);

} // namespace fltk_backend
