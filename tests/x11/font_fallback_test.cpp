// Characters that the memo's font lacks, pasted from another program: the
// memo draws them in the font that fontconfig's list for its face offers
// first with them, as the test's own rendering with that font draws them,
// neither blank nor as the missing-character mark; the selection's
// highlight spans the characters as drawn, and a click lands between them
// where they are drawn.
#include "MainWindowFixture.h"
#include "SelectionOwner.h"
#include "TextRendering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Script {
    const char* name;
    const char* text;
    FontChoice fonts;     // how the test's rendering chooses the fonts the memo should have used
    std::size_t clickAt;  // the character a click goes a little into, so that the caret goes before it
};

// None of these characters but the Latin ones is in the face's own font
// (DejaVu Sans for the form's font): the CJK ones are in WenQuanYi Micro Hei
// or Droid Sans Fallback, the pictures in Symbola or another emoji font.
// The mixed line has runs in three fonts, and the click goes past all three.
const Script kScripts[] = {
    {"Cjk", "日本語の文字と中文字符", FontChoice::kFirstWithEveryCharacter, 5},
    {"Emoji", "🚀🌍🍕🌈👍", FontChoice::kFirstWithEveryCharacter, 2},
    {"Mixed", "Memo日本🚀ok", FontChoice::kEachCharacterInFirstWithIt, 7},
};

// Two drawings of one text in one font by two renderers (the toolkit's Xft
// or Pango, the test's Xft) differ by their hinting and smoothing, well
// below this; a blank or boxes for missing characters differ by more.
constexpr double kSameDrawing = 0.35;

std::vector<std::string> Utf8Characters(const std::string& text)
{
    std::vector<std::string> characters;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
            ++length;
        characters.push_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

class FontFallbackTest : public MainWindowFixture, public testing::WithParamInterface<Script> {
protected:
    // The memo's text area once what it shows stops changing.
    InkImage SettledMemo()
    {
        const XDriver::Rect area = Memo1TextArea();
        InkImage last = CaptureInk(window_, area);
        int same = 0;
        auto next = std::chrono::steady_clock::now();
        PumpUntil([&] {
            if (std::chrono::steady_clock::now() < next)
                return false;
            next = std::chrono::steady_clock::now() + 40ms;
            InkImage now = CaptureInk(window_, area);
            same = now.ink == last.ink ? same + 1 : 0;
            last = std::move(now);
            return same >= 3;
        });
        return last;
    }

    // The columns where the selection's background covers the rows of the
    // text's ink: from the first to just past the last; none, (0, 0).
    static std::pair<int, int> Highlight(const InkImage& image, const XDriver::Rect& band)
    {
        int from = -1, to = 0;
        for (int x = 0; x < image.width; ++x) {
            int covered = 0;
            for (int y = band.y; y < band.y + band.height; ++y)
                covered += image.At(x, y) >= 64;
            if (covered == band.height) {
                from = from < 0 ? x : from;
                to = x + 1;
            }
        }
        return {std::max(from, 0), to};
    }

    static std::string Family() { return DescribedInMainForm("Form1").String("Font.Name"); }
    static double PixelSize() { return std::abs(DescribedInMainForm("Form1").Int("Font.Height")); }

    static void SaveForLooking(const std::string& name, const InkImage& image)
    {
        const std::string path = testing::TempDir() + "font_fallback_" + name + ".pgm";
        image.Save(path);
        std::printf("saved %s\n", path.c_str());
    }
};

TEST_P(FontFallbackTest, PastedTextIsDrawnInTheFallbackFontAndSelectedAndClickedWhereItIsDrawn)
{
    const std::string text = GetParam().text;
    const SelectionOwner owner(text);
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("a", XDriver::kControl);
    x.Key("v", XDriver::kControl);
    // The memo's lines as text end with a line break.
    ASSERT_TRUE(PumpUntil([&] { return MemoText() == text + "\n"; })) << "the memo holds '" << MemoText() << "'";
    // With the focus on Button1 the memo draws no caret among the characters.
    ASSERT_TRUE(AwaitSentinel([this] { x.Key("Tab"); }, [] { return Form1->Button1->Focused(); }));
    const InkImage memo = SettledMemo();

    const Rendering fallback = RenderText(text, Family(), PixelSize(), GetParam().fonts);
    const Rendering ownFont = RenderText(text, Family(), PixelSize(), FontChoice::kFirstOnly);
    ASSERT_NE(fallback.family, ownFont.family) << "the face's own font has these characters: nothing falls back";
    const double distance = InkDistance(memo, fallback.image);
    const double ownFontDistance = InkDistance(ownFont.image, fallback.image);
    std::printf("%s in %s: the memo's drawing %.3f from it, the face's own font's %.3f (%s); the memo's to that %.3f\n",
                GetParam().name, fallback.family.c_str(), distance, ownFontDistance, ownFont.family.c_str(),
                InkDistance(memo, ownFont.image));
    // The comparison tells the missing-character marks from the characters, or it would prove nothing.
    EXPECT_GT(ownFontDistance, kSameDrawing);
    EXPECT_GT(memo.DarkPixels(), fallback.image.DarkPixels() / 2) << "the memo's text area is (nearly) blank";
    EXPECT_LT(distance, kSameDrawing) << "the memo does not draw the text as " << fallback.family << " does";
    EXPECT_GT(InkDistance(memo, ownFont.image), kSameDrawing);
    if (HasFailure()) {
        SaveForLooking(std::string(GetParam().name) + "_memo", memo);
        SaveForLooking(std::string(GetParam().name) + "_fallback", fallback.image);
        SaveForLooking(std::string(GetParam().name) + "_own_font", ownFont.image);
    }

    // Where the memo's first character starts: its ink lies as far from
    // there as the rendering's does from its origin.
    const XDriver::Rect memoInk = memo.InkBounds();
    const XDriver::Rect fallbackInk = fallback.image.InkBounds();
    ASSERT_GT(memoInk.width, 0);
    const int origin = Memo1TextArea().x + memoInk.x - (fallbackInk.x - fallback.origin);
    // Selected, the line's highlight spans the characters where they are drawn.
    ASSERT_TRUE(AwaitSentinel([this] { x.Key("Tab", XDriver::kShift); }, [] { return Form1->Memo1->Focused(); }));
    x.Key("a", XDriver::kControl);
    const auto [highlightFrom, highlightTo] = Highlight(SettledMemo(), memoInk);
    const int textFrom = origin - Memo1TextArea().x;
    EXPECT_NEAR(highlightFrom, textFrom, 2);
    EXPECT_NEAR(highlightTo, textFrom + fallback.starts.back(), 2) << "the text is " << fallback.starts.back() << " wide";

    const std::vector<std::string> characters = Utf8Characters(text);
    const std::size_t before = GetParam().clickAt;
    const int clickX = origin + fallback.starts[before] + 2;
    ASSERT_TRUE(AwaitSentinel([&] { ClickAt(clickX, OnMemo1sFirstLine().second); },
                              [] { return Form1->Memo1->Focused(); }));
    x.Key("x");
    std::string expected;
    for (std::size_t i = 0; i < characters.size(); ++i)
        expected += (i == before ? "x" : "") + characters[i];
    expected += "\n";
    EXPECT_TRUE(PumpUntil([&] { return MemoText() == expected; }))
        << "the memo holds '" << MemoText() << "', not '" << expected << "'";
}

INSTANTIATE_TEST_SUITE_P(Scripts, FontFallbackTest, testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

} // namespace
