// Implements: DecodeIcon and ProgramIcon. Does not: read any file; the icon
// is the program's own resource.

#include "Icon.h"

#include "runtime/Resources.h"

#include <cstdint>
#include <vector>

namespace fltk_backend {
namespace {

// Little-endian reads over the file's bytes. The U functions check no bounds, so a range must pass
// Has before it is read.
class Bytes {
public:
    explicit Bytes(std::span<const std::byte> data) : data_(data) {}
    bool Has(std::size_t offset, std::size_t count) const
    {
        // Subtracting after the first test avoids the overflow that offset + count could have:
        // with 100 bytes, offset 90 and count 20 fail as 20 > 10.
        return offset <= data_.size() && count <= data_.size() - offset;
    }
    std::uint8_t U8(std::size_t at) const { return static_cast<std::uint8_t>(data_[at]); }
    std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(U8(at) | U8(at + 1) << 8); }
    std::uint32_t U32(std::size_t at) const { return U16(at) | static_cast<std::uint32_t>(U16(at + 2)) << 16; }

private:
    std::span<const std::byte> data_;
};

} // namespace

std::unique_ptr<Fl_RGB_Image> DecodeIcon(std::span<const std::byte> file)
{
    const Bytes in(file);
    // 22 bytes are the 6-byte header and the first 16-byte directory entry, whose last field, at
    // 18, is the image's offset.
    if (!in.Has(0, 22) || in.U16(0) != 0 || in.U16(2) != 1 || in.U16(4) < 1)
        return nullptr;
    const std::size_t image = in.U32(18);
    if (!in.Has(image, 40) || in.U32(image) < 40)
        return nullptr;
    const auto width = static_cast<std::int32_t>(in.U32(image + 4));
    const auto height = static_cast<std::int32_t>(in.U32(image + 8)) / 2; // colour rows, then mask rows
    const int bits = in.U16(image + 14);
    if (width <= 0 || width > 256 || height <= 0 || height > 256 || in.U32(image + 16) != 0)
        return nullptr;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return nullptr;

    // A zero colour count means a full palette, so 4 bits give 16 entries.
    const std::size_t paletteSize = bits <= 8 ? (in.U32(image + 32) ? in.U32(image + 32) : 1u << bits) : 0;
    const std::size_t palette = image + in.U32(image);
    // Rows are padded to 4 bytes: 5 pixels at 24 bits take 120 bits, hence 16 bytes.
    const std::size_t colourRow = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    const std::size_t maskRow = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    const std::size_t colours = palette + paletteSize * 4;
    const std::size_t mask = colours + colourRow * static_cast<std::size_t>(height);
    // The mask comes last, so checking its end also covers the colour rows before it.
    if (paletteSize > 256 || !in.Has(palette, paletteSize * 4) || !in.Has(mask, maskRow * static_cast<std::size_t>(height)))
        return nullptr;

    auto* rgba = new uchar[static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4];
    for (int y = 0; y < height; ++y) {
        const std::size_t row = colours + colourRow * static_cast<std::size_t>(height - 1 - y); // rows run bottom-up
        const std::size_t maskAt = mask + maskRow * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t b, g, r;
            if (bits <= 8) {
                const std::size_t bitPos = static_cast<std::size_t>(x) * bits;
                // The leftmost pixel sits in the high bits: at 4 bits, x = 0 shifts by 4 and x = 1
                // by 0.
                const int shift = 8 - bits - static_cast<int>(bitPos % 8);
                std::size_t index = (in.U8(row + bitPos / 8) >> shift) & ((1u << bits) - 1);
                // A palette may be shorter than the pixel bits can address; indexes past its end
                // take the first colour instead of reading beyond it.
                if (index >= paletteSize)
                    index = 0;
                b = in.U8(palette + index * 4);
                g = in.U8(palette + index * 4 + 1);
                r = in.U8(palette + index * 4 + 2);
            } else {
                // Bytes are stored blue, green, red. At 32 bits the fourth byte is skipped, as
                // transparency comes from the mask alone.
                const std::size_t at = row + static_cast<std::size_t>(x) * (bits / 8);
                b = in.U8(at);
                g = in.U8(at + 1);
                r = in.U8(at + 2);
            }
            // One mask bit per pixel, highest bit first; a set bit makes the pixel fully
            // transparent.
            const bool transparent = (in.U8(maskAt + static_cast<std::size_t>(x) / 8) >> (7 - x % 8)) & 1;
            uchar* out = rgba + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out[3] = transparent ? 0 : 255;
        }
    }
    auto icon = std::make_unique<Fl_RGB_Image>(rgba, width, height, 4);
    icon->alloc_array = 1; // the image frees the pixels
    return icon;
}

std::unique_ptr<Fl_RGB_Image> ProgramIcon(std::string_view name)
{
    auto file = FindResourceData(name, ResourceType::GroupIcon);
    // A missing resource and one that cannot be decoded both come back as null.
    return file ? DecodeIcon(*file) : nullptr;
}

} // namespace fltk_backend
