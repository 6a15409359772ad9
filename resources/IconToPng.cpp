// Renders the first image of an icon file as a PNG of the given size, for
// the desktop's icon theme, which does not read icon files:
//   icon_to_png MAINICON.ico cpuidview.png 64
// The pixels are scaled by repetition, so a size that is a multiple of the
// icon's own keeps every pixel square and sharp. Needs nothing beyond the
// standard library: the PNG's data is stored uncompressed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba; // rows top-down
};

// Little-endian reads at absolute offsets. The wider reads are built from U8, so its bounds check
// covers each byte, and a wrong offset taken from the file ends in an exception. The data is held
// by reference and must outlive the reader.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& data) : data_(data) {}
    std::uint32_t U8(std::size_t at) const
    {
        if (at >= data_.size())
            throw std::runtime_error("the icon file ends early");
        return data_[at];
    }
    std::uint32_t U16(std::size_t at) const { return U8(at) | U8(at + 1) << 8; }
    std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }

private:
    const std::vector<std::uint8_t>& data_;
};

// The icon's first image: a bitmap (bottom-up colour rows, then the AND
// mask's rows, where a set bit is a transparent pixel).
Image DecodeIcon(const std::vector<std::uint8_t>& file)
{
    const Reader in(file);
    // The file header: a reserved zero, type 1 for an icon, and the number of images.
    if (in.U16(0) != 0 || in.U16(2) != 1 || in.U16(4) < 1)
        throw std::runtime_error("not an icon file");
    // The first directory entry starts at byte 6 and keeps its image's offset 12 bytes in, hence
    // 18.
    const std::size_t image = in.U32(18);
    // The bitmap header starts with its own size, at least 40, and has its compression at 16,
    // where 0 means uncompressed.
    if (in.U32(image) < 40 || in.U32(image + 16) != 0)
        throw std::runtime_error("the icon's image is not an uncompressed bitmap");
    Image out;
    out.width = static_cast<int>(in.U32(image + 4));
    // The stored height counts colour and mask rows together: a 32-pixel icon says 64.
    out.height = static_cast<int>(in.U32(image + 8) / 2);
    const unsigned bits = in.U16(image + 14);
    // A width too large for an int turns negative in the cast and is refused here too. The 256
    // limit also keeps the products in Scale within int.
    if (out.width <= 0 || out.width > 256 || out.height <= 0 || out.height > 256 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        throw std::runtime_error("unsupported icon image");
    // A colour count of 0 means the full palette for the depth, such as 16 entries at 4 bits.
    // Deeper images are read without one.
    const std::size_t paletteSize = bits <= 8 ? (in.U32(image + 32) ? in.U32(image + 32) : 1u << bits) : 0;
    // Adding the header's stated size, not a fixed 40, steps over longer headers as well.
    const std::size_t palette = image + in.U32(image);
    // Rows are padded to 32-bit boundaries: 16 pixels at 4 bits are 64 bits, so 8 bytes; the same
    // row of the 1-bit mask takes 4.
    const std::size_t colourRow = (static_cast<std::size_t>(out.width) * bits + 31) / 32 * 4;
    const std::size_t maskRow = (static_cast<std::size_t>(out.width) + 31) / 32 * 4;
    const std::size_t colours = palette + paletteSize * 4;
    const std::size_t mask = colours + colourRow * static_cast<std::size_t>(out.height);

    out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    for (int y = 0; y < out.height; ++y) {
        // The file's last row is the picture's top one, so y = 0 of 32 reads row 31, in the
        // colours and the mask alike.
        const std::size_t flipped = static_cast<std::size_t>(out.height - 1 - y);
        const std::size_t row = colours + colourRow * flipped;
        const std::size_t maskAt = mask + maskRow * flipped;
        for (int x = 0; x < out.width; ++x) {
            const auto ux = static_cast<std::size_t>(x);
            std::size_t bgr;
            if (bits <= 8) {
                const std::size_t bit = ux * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, pixel 2 starts at bit 8
                // and takes byte 1 shifted by 4; pixel 3 starts at bit 12 and takes the same byte
                // unshifted.
                const std::uint32_t index = in.U8(row + bit / 8) >> (8 - bits - bit % 8) & ((1u << bits) - 1);
                // A palette may be shorter than the depth allows; without this check the index
                // would read pixel data as a colour.
                if (index >= paletteSize)
                    throw std::runtime_error("a pixel outside the palette");
                bgr = palette + index * 4;
            } else {
                bgr = row + ux * (bits / 8);
            }
            // Mask bits also run from the top: pixel 0 is bit 7 of its byte. Alpha comes from this
            // bit at every depth.
            const bool transparent = in.U8(maskAt + ux / 8) >> (7 - ux % 8) & 1;
            std::uint8_t* pixel = &out.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + ux) * 4];
            // Colours are stored blue, green, red, in the palette and in direct pixels alike, so
            // the order is turned round here.
            pixel[0] = static_cast<std::uint8_t>(in.U8(bgr + 2));
            pixel[1] = static_cast<std::uint8_t>(in.U8(bgr + 1));
            pixel[2] = static_cast<std::uint8_t>(in.U8(bgr));
            pixel[3] = transparent ? 0 : 255;
        }
    }
    return out;
}

// Nearest-pixel scaling to a square; `size` must be at least 1.
Image Scale(const Image& in, int size)
{
    Image out{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Integer division picks the source pixel: from 16 to 64 wide, target column 37 reads
            // 37 * 16 / 64 = 9, so each source column is repeated four times.
            const std::size_t from = (static_cast<std::size_t>(y * in.height / size) * static_cast<std::size_t>(in.width) +
                                      static_cast<std::size_t>(x * in.width / size)) * 4;
            const std::size_t to = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4;
            for (int c = 0; c < 4; ++c)
                out.rgba[to + static_cast<std::size_t>(c)] = in.rgba[from + static_cast<std::size_t>(c)];
        }
    return out;
}

// Collects the file's bytes, starting with the PNG signature. Chunks are appended in the order of
// the calls, which the format fixes: IHDR first, IEND last.
class Png {
public:
    void Chunk(const char* type, const std::vector<std::uint8_t>& data)
    {
        Put32(bytes_, static_cast<std::uint32_t>(data.size()));
        // The checksum covers the type and the data but not the length, so those two are joined
        // first. `type` must have at least four characters.
        std::vector<std::uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        bytes_.insert(bytes_.end(), typed.begin(), typed.end());
        Put32(bytes_, Crc(typed));
    }

    // Big-endian, as PNG and the zlib trailer want it, unlike the icon's own numbers.
    static void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(value >> shift));
    }

    std::vector<std::uint8_t> bytes_{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

private:
    static std::uint32_t Crc(const std::vector<std::uint8_t>& data)
    {
        // The CRC-32 of each possible byte, worked out once on the first call, so that the loop
        // below takes a byte at a time.
        static const std::array<std::uint32_t, 256> table = [] {
            std::array<std::uint32_t, 256> t{};
            for (std::uint32_t n = 0; n < 256; ++n) {
                std::uint32_t c = n;
                for (int k = 0; k < 8; ++k)
                    c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                t[n] = c;
            }
            return t;
        }();
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::uint8_t b : data)
            c = table[(c ^ b) & 0xFF] ^ (c >> 8);
        return c ^ 0xFFFFFFFFu;
    }
};

std::vector<std::uint8_t> EncodePng(const Image& image)
{
    // Each row: filter type 0, then the row's RGBA bytes.
    std::vector<std::uint8_t> raw;
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        const auto row = image.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(stride));
    }
    // A zlib stream of stored deflate blocks, then the Adler-32 of the data.
    std::vector<std::uint8_t> zlib{0x78, 0x01};
    // The end is tested inside the loop, after a block is written, so the stream always gets one
    // block marked as last.
    for (std::size_t at = 0;;) {
        // A stored block's length has 16 bits, so longer data is split: a 256-pixel image has 256
        // * 1025 = 262400 bytes, four full blocks and one of 260.
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        // Bit 0 marks the last block; the zero type bits above it mean stored. The length follows,
        // low byte first, then its complement.
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(static_cast<std::uint8_t>(length));
        zlib.push_back(static_cast<std::uint8_t>(length >> 8));
        zlib.push_back(static_cast<std::uint8_t>(~length));
        zlib.push_back(static_cast<std::uint8_t>(~length >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        if (last)
            break;
    }
    // Adler-32: `a` is 1 plus the sum of the bytes, `b` the sum of every `a`. Reducing at each
    // step keeps both below 65521, so they fit the two halves of the result.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Png::Put32(zlib, b << 16 | a);

    Png png;
    std::vector<std::uint8_t> header;
    Png::Put32(header, static_cast<std::uint32_t>(image.width));
    Png::Put32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits a sample, RGBA, no interlace
    png.Chunk("IHDR", header);
    png.Chunk("IDAT", zlib);
    png.Chunk("IEND", {});
    return png.bytes_;
}

} // namespace

// Returns 2 for wrong usage, 1 for a failure reported on stderr and 0 once the PNG is written.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: icon_to_png ICON PNG SIZE\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read the icon file");
        const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Text that is no number makes stoi throw, which the handler below reports like the other
        // errors.
        const int size = std::stoi(argv[3]);
        if (size < 1 || size > 1024)
            throw std::runtime_error("the size must be 1 to 1024");
        // The whole PNG is made before the output is opened and truncated, so a bad icon leaves an
        // existing file as it was.
        const std::vector<std::uint8_t> png = EncodePng(Scale(DecodeIcon(file), size));
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // Also true when the file could not be opened, since the write then leaves the stream
        // failed.
        if (!out)
            throw std::runtime_error("cannot write the PNG file");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "icon_to_png: %s: %s\n", argv[1], error.what());
        return 1;
    }
    return 0;
}
