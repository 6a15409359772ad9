// Implements: DrawWithFallback and WidthWithFallback on FLTK 1.3's Xft
// drawing: the current face's sorted fallback list, asked of fontconfig once
// per face and size, the font chosen for each character kept, each fallback
// font opened the first time a character needs it. Does not: free the fonts
// (a face once drawn in is drawn again, and the toolkit keeps its own fonts
// for as long), or look at any font that FLTK 1.4 draws with.

#include "FontFallback.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>
#include <FL/x.H>
#include <X11/Xft/Xft.h>
#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace fltk_backend {
namespace {

// The fontconfig request for a face as the toolkit names it: a style letter
// (' ', 'B' bold, 'I' italic, 'P' both) and the family.
FcPattern* FaceRequest(Fl_Font face, Fl_Fontsize size)
{
    const char* name = Fl::get_font(face);
    if (!name)
        name = " sans";
    const char style = *name;
    const bool styled = style == ' ' || style == 'B' || style == 'I' || style == 'P';
    FcPattern* request = FcPatternCreate();
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(styled ? name + 1 : name));
    if (styled && (style == 'B' || style == 'P'))
        FcPatternAddInteger(request, FC_WEIGHT, FC_WEIGHT_BOLD);
    if (styled && (style == 'I' || style == 'P'))
        FcPatternAddInteger(request, FC_SLANT, FC_SLANT_ITALIC);
    FcPatternAddDouble(request, FC_PIXEL_SIZE, static_cast<double>(size));
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    XftDefaultSubstitute(fl_display, fl_screen, request);
    return request;
}

// One face at one size: the font the toolkit opened for it, and the fonts
// fontconfig would have its missing characters drawn in, best first.
class FallbackFonts {
public:
    FallbackFonts(XftFont* primary, Fl_Font face, Fl_Fontsize size)
        : primary_(primary), request_(FaceRequest(face, size))
    {
        FcResult result = FcResultNoMatch;
        // Trimmed: a font that adds no character to those before it is never chosen.
        sorted_ = FcFontSort(nullptr, request_, FcTrue, nullptr, &result);
        opened_.assign(sorted_ ? static_cast<std::size_t>(sorted_->nfont) : 0, nullptr);
        tried_.assign(opened_.size(), false);
    }
    FallbackFonts(const FallbackFonts&) = delete;
    FallbackFonts& operator=(const FallbackFonts&) = delete;

    XftFont* Primary() const { return primary_; }

    // The font `c` is drawn in: the primary font where it has it, else the
    // first of the list that has it, else the primary's own mark for a
    // missing character.
    XftFont* FontFor(FcChar32 c)
    {
        if (c < kDirect) {
            std::uint8_t& known = directChoice_[c];
            if (known == kUnknown)
                known = Remember(c);
            return known == kPrimary ? primary_ : opened_[known - kFirstFallback];
        }
        if (FcCharSetHasChar(primary_->charset, c))
            return primary_;
        const auto known = chosen_.find(c);
        if (known != chosen_.end())
            return known->second;
        XftFont* font = Fallback(c);
        chosen_.emplace(c, font);
        return font;
    }

private:
    // The basic multilingual plane, where nearly all text lies, is looked up
    // in a table: one byte a character, the place of its font in the list.
    static constexpr FcChar32 kDirect = 0x10000;
    static constexpr std::uint8_t kUnknown = 0;
    static constexpr std::uint8_t kPrimary = 1;
    static constexpr std::uint8_t kFirstFallback = 2;

    std::uint8_t Remember(FcChar32 c)
    {
        if (FcCharSetHasChar(primary_->charset, c))
            return kPrimary;
        const std::size_t place = FallbackPlace(c);
        // Fonts past what a byte can name are found again each time.
        return place < 255 - kFirstFallback ? static_cast<std::uint8_t>(place + kFirstFallback) : kPrimary;
    }

    XftFont* Fallback(FcChar32 c)
    {
        const std::size_t place = FallbackPlace(c);
        return place < opened_.size() ? opened_[place] : primary_;
    }

    // The place in the list of the first font that has `c` and opens; past
    // the end when none does.
    std::size_t FallbackPlace(FcChar32 c)
    {
        for (std::size_t i = 0; i < opened_.size(); ++i) {
            FcCharSet* characters = nullptr;
            if (FcPatternGetCharSet(sorted_->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch ||
                !FcCharSetHasChar(characters, c))
                continue;
            if (Open(i))
                return i;
        }
        return opened_.size();
    }

    XftFont* Open(std::size_t i)
    {
        if (!tried_[i]) {
            tried_[i] = true;
            FcPattern* prepared = FcFontRenderPrepare(nullptr, request_, sorted_->fonts[i]);
            if (prepared) {
                opened_[i] = XftFontOpenPattern(fl_display, prepared); // owns `prepared` once open
                if (!opened_[i])
                    FcPatternDestroy(prepared);
            }
        }
        return opened_[i];
    }

    XftFont* primary_;
    FcPattern* request_;
    FcFontSet* sorted_ = nullptr;
    std::vector<XftFont*> opened_;
    std::vector<bool> tried_;
    std::vector<std::uint8_t> directChoice_ = std::vector<std::uint8_t>(kDirect, kUnknown);
    std::unordered_map<FcChar32, XftFont*> chosen_;
};

struct FaceKey {
    XftFont* primary;
    Fl_Font face;
    Fl_Fontsize size;
    bool operator==(const FaceKey&) const = default;
};

struct FaceKeyHash {
    std::size_t operator()(const FaceKey& key) const
    {
        return std::hash<const void*>()(key.primary) ^ (static_cast<std::size_t>(key.face) << 16) ^
               static_cast<std::size_t>(key.size);
    }
};

// The current face's fonts; null before the toolkit has chosen a font.
FallbackFonts* CurrentFaceFonts(XftFont* primary)
{
    if (!primary || !fl_display)
        return nullptr;
    // Never destroyed: the toolkit may draw for as long as the program runs.
    static auto* const faces = new std::unordered_map<FaceKey, std::unique_ptr<FallbackFonts>, FaceKeyHash>;
    const FaceKey key{primary, fl_font(), fl_size()};
    auto found = faces->find(key);
    if (found == faces->end())
        found = faces->emplace(key, std::make_unique<FallbackFonts>(primary, key.face, key.size)).first;
    return found->second.get();
}

// Runs of characters that one font draws.
struct Run {
    XftFont* font;
    std::size_t from;
    std::size_t to;
};

// Splits the text into runs by font; false when all of it is the primary font's.
bool SplitByFont(FallbackFonts& fonts, const char* text, int n, std::vector<FcChar32>& characters, std::vector<Run>& runs)
{
    characters.clear();
    runs.clear();
    bool fallsBack = false;
    const char* end = text + n;
    for (const char* at = text; at < end;) {
        int length = 1;
        // Decoded as the toolkit decodes: a stray byte stands for itself.
        const FcChar32 c = fl_utf8decode(at, end, &length);
        at += length > 0 ? length : 1;
        XftFont* font = fonts.FontFor(c);
        fallsBack = fallsBack || font != fonts.Primary();
        if (runs.empty() || runs.back().font != font)
            runs.push_back({font, characters.size(), characters.size()});
        characters.push_back(c);
        runs.back().to = characters.size();
    }
    return fallsBack;
}

// Reused from call to call: the toolkit draws from one thread.
std::vector<FcChar32>& CharacterBuffer()
{
    static auto* const characters = new std::vector<FcChar32>;
    return *characters;
}

std::vector<Run>& RunBuffer()
{
    static auto* const runs = new std::vector<Run>;
    return *runs;
}

int Advance(XftFont* font, const FcChar32* characters, std::size_t count)
{
    XGlyphInfo extents{};
    XftTextExtents32(fl_display, font, characters, static_cast<int>(count), &extents);
    return extents.xOff;
}

// A drawing context for what the toolkit draws into now (a window, or the
// pixmap behind a double-buffered one), made for each string: one kept
// would outlive a window or pixmap that is gone.
struct Drawing {
    explicit Drawing(Drawable target) : context(XftDrawCreate(fl_display, target, fl_visual->visual, fl_colormap)) {}
    ~Drawing()
    {
        if (context)
            XftDrawDestroy(context);
    }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    XftDraw* context;
};

} // namespace

bool DrawWithFallback(XftFont* current, const char* text, int n, int x, int y, Fl_Color color)
{
    FallbackFonts* fonts = CurrentFaceFonts(current);
    if (!fonts || !fl_window)
        return false;
    auto& characters = CharacterBuffer();
    auto& runs = RunBuffer();
    if (!SplitByFont(*fonts, text, n, characters, runs))
        return false;
    Region clip = fl_clip_region();
    if (clip && XEmptyRegion(clip))
        return true;
    const Drawing drawing(fl_window);
    if (!drawing.context)
        return false;
    XftDrawSetClip(drawing.context, clip);
    // The toolkit's own colour, as the toolkit hands it to Xft.
    XftColor xftColor{};
    xftColor.pixel = fl_xpixel(color);
    unsigned char red = 0, green = 0, blue = 0;
    Fl::get_color(color, red, green, blue);
    xftColor.color.red = static_cast<unsigned short>(red * 0x101);
    xftColor.color.green = static_cast<unsigned short>(green * 0x101);
    xftColor.color.blue = static_cast<unsigned short>(blue * 0x101);
    xftColor.color.alpha = 0xffff;
    int at = x;
    for (const Run& run : runs) {
        const FcChar32* first = characters.data() + run.from;
        const std::size_t count = run.to - run.from;
        XftDrawString32(drawing.context, &xftColor, run.font, at, y, first, static_cast<int>(count));
        at += Advance(run.font, first, count);
    }
    return true;
}

bool WidthWithFallback(XftFont* current, const char* text, int n, double& width)
{
    FallbackFonts* fonts = CurrentFaceFonts(current);
    if (!fonts)
        return false;
    auto& characters = CharacterBuffer();
    auto& runs = RunBuffer();
    // Text all in the current font is measured here too, as the toolkit
    // would, rather than decoded a second time by the toolkit.
    SplitByFont(*fonts, text, n, characters, runs);
    int sum = 0;
    for (const Run& run : runs)
        sum += Advance(run.font, characters.data() + run.from, run.to - run.from);
    width = sum;
    return true;
}

} // namespace fltk_backend
