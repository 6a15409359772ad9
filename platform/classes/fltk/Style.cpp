// Implements: ToFlColor and ResolveFont. Does not: look for the typeface
// itself; fontconfig substitutes one the system lacks.

#include "Style.h"

#include <FL/Fl.H>

#include <map>
#include <string>

namespace fltk_backend {

Fl_Color ToFlColor(TColor color)
{
    if (!color.IsSystem())
        return fl_rgb_color(color.Red(), color.Green(), color.Blue());
    switch (color.Named()) {
    case TSystemColor::BtnFace: return FL_BACKGROUND_COLOR;
    case TSystemColor::Window: return FL_BACKGROUND2_COLOR;
    case TSystemColor::BtnText:
    case TSystemColor::WindowText: return FL_FOREGROUND_COLOR;
    }
    return FL_FOREGROUND_COLOR;
}

namespace {
// FLTK names a face by a style letter followed by the family.
std::string FaceName(const TFont& font)
{
    const char style = font.Style.bold ? (font.Style.italic ? 'P' : 'B') : (font.Style.italic ? 'I' : ' ');
    return style + font.Name.str();
}
} // namespace

ResolvedFont ResolveFont(const TFont& font)
{
    static std::map<std::string, Fl_Font> faces;
    static Fl_Font nextFace = FL_FREE_FONT;
    const std::string name = FaceName(font);
    auto found = faces.find(name);
    if (found == faces.end()) {
        found = faces.emplace(name, nextFace).first;
        Fl::set_font(nextFace, found->first.c_str()); // the toolkit keeps the pointer: map keys stay put
        nextFace = static_cast<Fl_Font>(nextFace + 1);
    }
    const int height = font.Height < 0 ? -font.Height : font.Height;
    return {found->second, static_cast<Fl_Fontsize>(height), ToFlColor(font.Color)};
}

} // namespace fltk_backend
