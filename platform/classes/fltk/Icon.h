#pragma once

#include <FL/Fl_RGB_Image.H>

#include <cstddef>
#include <memory>
#include <span>

namespace fltk_backend {

// Decodes the first image of an icon file (uncompressed, 1 to 8 bits per
// pixel with a palette, or 24/32 bits) into RGBA, or nothing if it is not one.
std::unique_ptr<Fl_RGB_Image> DecodeIcon(std::span<const std::byte> file);

// The program's MAINICON, decoded on first use; nullptr if it has none.
const Fl_RGB_Image* ProgramIcon();

} // namespace fltk_backend
