// Implements: the program's icon, from its icon resource (the first image:
// 1 to 8 bits with a palette, or 24/32 bits, uncompressed) as RGBA. Does not:
// compressed images, nor a choice among the sizes in the file.
#pragma once

#include <FL/Fl_RGB_Image.H>

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace fltk_backend {

// Decodes the first image of an icon file (uncompressed, 1 to 8 bits per
// pixel with a palette, or 24/32 bits) into RGBA, or nothing if it is not one.
std::unique_ptr<Fl_RGB_Image> DecodeIcon(std::span<const std::byte> file);

// The icon resource of that name, decoded; nothing if the program has none.
std::unique_ptr<Fl_RGB_Image> ProgramIcon(std::string_view name);

} // namespace fltk_backend
