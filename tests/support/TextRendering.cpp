/*
 * Measures how far text in a window differs from the same text drawn here through Xft, on images
 * of ink where 0 is white and 255 black. CaptureInk reads a window's pixels; RenderText chooses
 * fonts through fontconfig, draws black on white into a pixmap and reads that back. Both convert
 * with InkOf, so their values share one scale. InkDistance crops two such images to their ink,
 * softens them and keeps the smallest difference over a few small shifts.
 */
#include "TextRendering.h"

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace {

// The least ink that counts towards InkBounds. It lies well below the 128 of DarkPixels, so a
// glyph's pale smoothed edges belong to its bounds, but fainter traces do not.
constexpr unsigned char kFaintEdge = 48;

// One connection for the test's whole run: Xft and the render extension
// keep what they learnt of a display by its address, which a connection
// closed and another opened may share.
Display* TestDisplay()
{
    // Opened at the first call only. If that fails, the null pointer stays and later calls throw
    // as well.
    static Display* const display = XOpenDisplay(nullptr);
    if (!display)
        throw std::runtime_error("cannot open the display");
    return display;
}

// Reads a pixel as eight bits each of red, green and blue, red highest, so the image has to come
// from a visual laid out that way.
InkImage InkOf(XImage* image, int width, int height)
{
    InkImage ink;
    ink.width = width;
    ink.height = height;
    ink.ink.resize(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const int red = static_cast<int>((pixel >> 16) & 0xFF);
            const int green = static_cast<int>((pixel >> 8) & 0xFF);
            const int blue = static_cast<int>(pixel & 0xFF);
            // Colour glyphs count by how dark they are, as grey ones do.
            const int light = (red * 299 + green * 587 + blue * 114) / 1000;
            // The weights add up to 1000, so white gives light 255 and ink 0. Pure red gives 255 *
            // 299 / 1000 = 76, and so ink 179.
            ink.ink[static_cast<std::size_t>(y * width + x)] = static_cast<unsigned char>(255 - light);
        }
    return ink;
}

std::vector<FcChar32> Characters(const std::string& text)
{
    std::vector<FcChar32> characters;
    const auto* at = reinterpret_cast<const FcChar8*>(text.data());
    int left = static_cast<int>(text.size());
    while (left > 0) {
        FcChar32 c = 0;
        // Returns how many bytes the character took, so a two-byte letter moves `at` on by 2; zero
        // or less means a malformed or cut-off sequence.
        const int length = FcUtf8ToUcs4(at, &c, left);
        if (length <= 0)
            throw std::runtime_error("the text is not UTF-8");
        characters.push_back(c);
        at += length;
        left -= length;
    }
    return characters;
}

// Each pixel the mean of the 3 by 3 around it, the image one pixel wider on
// each side: two renderers that smooth and place a glyph's edges a little
// differently then agree where the glyph's strokes are, and a box or a
// blank still differs from a glyph by most of its ink.
InkImage Softened(const InkImage& image)
{
    InkImage soft;
    soft.width = image.width + 2;
    soft.height = image.height + 2;
    soft.ink.resize(static_cast<std::size_t>(soft.width * soft.height));
    for (int y = 0; y < soft.height; ++y)
        for (int x = 0; x < soft.width; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // The result is shifted by the added border: its pixel (0, 0) centres on (-1,
                    // -1) of the source.
                    const int fromX = x - 1 + dx, fromY = y - 1 + dy;
                    if (fromX >= 0 && fromY >= 0 && fromX < image.width && fromY < image.height)
                        sum += image.At(fromX, fromY);
                }
            // Divided by 9 at the border too, where neighbours outside the image count as blank. A
            // lone pixel of 255 becomes nine pixels of 28.
            soft.ink[static_cast<std::size_t>(y * soft.width + x)] = static_cast<unsigned char>(sum / 9);
        }
    return soft;
}

} // namespace

int InkImage::DarkPixels() const
{
    return static_cast<int>(std::count_if(ink.begin(), ink.end(), [](unsigned char i) { return i >= 128; }));
}

XDriver::Rect InkImage::InkBounds() const
{
    // Starting values that any inked pixel replaces, so the first one found sets all four edges.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (At(x, y) >= kFaintEdge) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // No pixel reached the threshold. InkDistance recognises a blank image by the zero width of
    // this empty rectangle.
    if (right < 0)
        return {};
    // Both edges are inclusive: ink in columns 3 to 7 is 5 wide.
    return {left, top, right - left + 1, bottom - top + 1};
}

// `area` has to lie inside the image, as what InkBounds returns does; its coordinates are passed
// on unchecked.
InkImage InkImage::Cropped(const XDriver::Rect& area) const
{
    InkImage part;
    part.width = area.width;
    part.height = area.height;
    part.ink.resize(static_cast<std::size_t>(area.width * area.height));
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            part.ink[static_cast<std::size_t>(y * area.width + x)] = At(area.x + x, area.y + y);
    return part;
}

void InkImage::Save(const std::string& path) const
{
    std::ofstream file(path, std::ios::binary);
    // The header of a binary greymap (PGM). Ink is turned back into lightness below, so the
    // picture shows dark text on white.
    file << "P5\n" << width << ' ' << height << "\n255\n";
    for (unsigned char i : ink)
        file.put(static_cast<char>(255 - i));
}

// X requires the window to be viewable and the area to lie within it; otherwise the request is an
// X error.
InkImage CaptureInk(unsigned long window, const XDriver::Rect& area)
{
    XImage* image = XGetImage(TestDisplay(), window, area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (!image)
        throw std::runtime_error("cannot read the window's pixels");
    InkImage ink = InkOf(image, area.width, area.height);
    // Frees the pixel data along with the image, so the ink is copied out before.
    XDestroyImage(image);
    return ink;
}

// Assigns each character a place in fontconfig's sorted list, opens the fonts needed, adds up the
// advances and draws the characters one at a time. An empty text opens no font and gives a blank
// image made of the margins.
Rendering RenderText(const std::string& text, const std::string& family, double pixelSize, FontChoice choice)
{
    Display* display = TestDisplay();
    const int screen = DefaultScreen(display);
    const std::vector<FcChar32> characters = Characters(text);

    FcPattern* request = FcPatternCreate();
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddDouble(request, FC_PIXEL_SIZE, pixelSize);
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    XftDefaultSubstitute(display, screen, request);
    FcResult result = FcResultNoMatch;
    // The list runs from the closest match down. FcFalse keeps it untrimmed: trimming drops fonts
    // whose characters earlier ones cover between them, and with them perhaps the first that has
    // every character by itself.
    FcFontSet* sorted = FcFontSort(nullptr, request, FcFalse, nullptr, &result);
    if (!sorted || sorted->nfont == 0)
        throw std::runtime_error("fontconfig lists no font for " + family);
    auto has = [sorted](int font, FcChar32 c) {
        FcCharSet* set = nullptr;
        return FcPatternGetCharSet(sorted->fonts[font], FC_CHARSET, 0, &set) == FcResultMatch &&
               FcCharSetHasChar(set, c);
    };
    // The place in the list of the font for each character.
    std::vector<int> fontOf(characters.size(), -1);
    // -1 marks a character still without a font. Take two characters, where font 0 has the first
    // and font 1 has both: kFirstOnly gives 0 and 0, kFirstWithEveryCharacter 1 and 1, and the
    // remaining way 0 and 1.
    for (int i = 0; i < sorted->nfont && std::count(fontOf.begin(), fontOf.end(), -1) > 0; ++i) {
        // Taken without asking whether the font has the characters; those it lacks are drawn as
        // its missing glyph.
        if (choice == FontChoice::kFirstOnly)
            std::fill(fontOf.begin(), fontOf.end(), i);
        else if (choice == FontChoice::kFirstWithEveryCharacter) {
            if (std::all_of(characters.begin(), characters.end(), [&](FcChar32 c) { return has(i, c); }))
                std::fill(fontOf.begin(), fontOf.end(), i);
        } else
            for (std::size_t k = 0; k < characters.size(); ++k)
                if (fontOf[k] < 0 && has(i, characters[k]))
                    fontOf[k] = i;
    }
    if (std::count(fontOf.begin(), fontOf.end(), -1) > 0)
        throw std::runtime_error("no installed font has the text's characters");

    Rendering rendering;
    std::vector<std::pair<int, XftFont*>> opened;
    // A font already opened for this place is returned again, so its name enters
    // `rendering.family` once, in order of first use.
    auto open = [&](int place) {
        for (const auto& [at, font] : opened)
            if (at == place)
                return font;
        // The opened font takes over the prepared pattern, which is why it is not destroyed here.
        XftFont* font = XftFontOpenPattern(display, FcFontRenderPrepare(nullptr, request, sorted->fonts[place]));
        if (!font)
            throw std::runtime_error("Xft cannot open a font fontconfig lists");
        FcChar8* name = nullptr;
        if (FcPatternGetString(sorted->fonts[place], FC_FAMILY, 0, &name) == FcResultMatch)
            rendering.family += (rendering.family.empty() ? "" : " + ") + std::string(reinterpret_cast<const char*>(name));
        opened.emplace_back(place, font);
        return font;
    };
    std::vector<XftFont*> fonts;
    for (int place : fontOf)
        fonts.push_back(open(place));
    // Only now, since `open` still reads both the list and the request.
    FcFontSetDestroy(sorted);
    FcPatternDestroy(request);

    int advance = 0;
    int ascent = 0;
    int descent = 0;
    // One entry more than there are characters: advances of 7 and 9 give 0, 7 and 16, the last
    // being the whole width.
    rendering.starts.push_back(0);
    for (std::size_t k = 0; k < characters.size(); ++k) {
        XGlyphInfo extents{};
        // Measured singly, so no kerning or shaping between neighbours enters the positions; the
        // drawing below uses these same positions.
        XftTextExtents32(display, fonts[k], &characters[k], 1, &extents);
        advance += extents.xOff;
        rendering.starts.push_back(advance);
        ascent = std::max(ascent, fonts[k]->ascent);
        descent = std::max(descent, fonts[k]->descent);
    }
    // Room on every side for strokes that reach beyond a glyph's advance or the font's height. A
    // size of 13.5 is cut to 13 and gives 26 pixels.
    const int margin = 2 * static_cast<int>(pixelSize);
    rendering.origin = margin;
    const int width = advance + 2 * margin;
    const int height = ascent + descent + 2 * margin;
    const Pixmap pixmap = XCreatePixmap(display, RootWindow(display, screen), static_cast<unsigned>(width),
                                        static_cast<unsigned>(height),
                                        static_cast<unsigned>(DefaultDepth(display, screen)));
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XSetForeground(display, gc, WhitePixel(display, screen));
    // A new pixmap's contents are undefined; filled with white, everything but the text reads as
    // ink 0.
    XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XftDraw* drawing = XftDrawCreate(display, pixmap, DefaultVisual(display, screen), DefaultColormap(display, screen));
    XRenderColor black{0, 0, 0, 0xFFFF};
    XftColor ink{};
    XftColorAllocValue(display, DefaultVisual(display, screen), DefaultColormap(display, screen), &black, &ink);
    for (std::size_t k = 0; k < characters.size(); ++k)
        XftDrawString32(drawing, &ink, fonts[k], margin + rendering.starts[k], margin + ascent, &characters[k], 1);
    // The server handles one connection's requests in order, so the image holds all that was drawn
    // above.
    XImage* image = XGetImage(display, pixmap, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image) {
        rendering.image = InkOf(image, width, height);
        XDestroyImage(image);
    }
    XftColorFree(display, DefaultVisual(display, screen), DefaultColormap(display, screen), &ink);
    XftDrawDestroy(drawing);
    // Goes through `opened`, not `fonts`: the latter repeats a font for each character that uses
    // it, and would close it more than once.
    for (const auto& [place, font] : opened)
        XftFontClose(display, font);
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    // Thrown only here, so that the X resources above are released in this case too.
    if (!image)
        throw std::runtime_error("cannot read the rendering's pixels");
    return rendering;
}

// From 0.0 for images whose ink agrees to 1.0 for those with nothing in common. Where the ink lies
// within each image does not matter, as both are cropped to it.
double InkDistance(const InkImage& a, const InkImage& b)
{
    const XDriver::Rect boundsA = a.InkBounds();
    const XDriver::Rect boundsB = b.InkBounds();
    // Two blank images are equal; a blank one against one with ink is as different as can be.
    if (boundsA.width == 0 || boundsB.width == 0)
        return boundsA.width == boundsB.width ? 0.0 : 1.0;
    constexpr int kShift = 2; // a glyph's edge placed a pixel or two apart by another rounding
    // Sizes too far apart are not compared at all: widths of 20 and 24 still are, 20 and 25 are
    // not.
    if (std::abs(boundsA.width - boundsB.width) > 2 * kShift || std::abs(boundsA.height - boundsB.height) > 2 * kShift)
        return 1.0;
    const InkImage inkA = Softened(a.Cropped(boundsA));
    const InkImage inkB = Softened(b.Cropped(boundsB));
    double best = 1.0;
    for (int dy = -kShift; dy <= kShift; ++dy)
        for (int dx = -kShift; dx <= kShift; ++dx) {
            // B laid on A moved by (dx, dy); what lies outside the other counts against both.
            double differ = 0;
            double total = 0;
            // The area that covers both images. With both 12 wide, dx = 2 gives columns 0 to 13,
            // and dx = -2 gives -2 to 11.
            const int left = std::min(0, dx), top = std::min(0, dy);
            const int right = std::max(inkA.width, inkB.width + dx), bottom = std::max(inkA.height, inkB.height + dy);
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) {
                    const int inA = x >= 0 && y >= 0 && x < inkA.width && y < inkA.height ? inkA.At(x, y) : 0;
                    const int bx = x - dx, by = y - dy;
                    const int inB = bx >= 0 && by >= 0 && bx < inkB.width && by < inkB.height ? inkB.At(bx, by) : 0;
                    // Ink of 200 against 150 adds 50 here and 200 to the total. Blank on both
                    // sides adds to neither, so wide empty areas do not make the images seem
                    // alike.
                    differ += std::abs(inA - inB);
                    total += std::max(inA, inB);
                }
            if (total > 0)
                best = std::min(best, differ / total);
        }
    return best;
}
