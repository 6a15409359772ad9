// Copies out of the memo asked for by another program (xclip) under each
// name of text, and under names that are not text: STRING is Latin-1, sent
// where the text fits it and refused where it does not, so that the
// receiver asks again for UTF8_STRING; UTF-8 text is sent as it is; what
// is not text is refused. Small copies and ones that go in pieces alike.
#include "MainWindowFixture.h"
#include "SelectionOwner.h"
#include "classes/Application.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using Selection = SelectionOwner::Selection;

struct TargetCase {
    const char* name;
    std::string text;   // in the memo, UTF-8
    const char* target; // what the other program asks for
    std::optional<std::string> expected; // the bytes it gets; nothing: refused
};

void PrintTo(const TargetCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string Repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

const std::string kCafe = "caf\xC3\xA9 na\xC3\xAFve \xC2\xA3\xC3\xBF";    // café naïve £ÿ
const std::string kCafeLatin1 = "caf\xE9 na\xEFve \xA3\xFF";
const std::string kBeyond = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC"; // café 日本 €
// Beyond what goes in one property: it goes in pieces.
const std::string kLargeCafe = Repeated(kCafe + "\n", 40'000) + kCafe;
const std::string kLargeCafeLatin1 = Repeated(kCafeLatin1 + "\n", 40'000) + kCafeLatin1;

class CopyTargetTest : public MainWindowFixture, public testing::WithParamInterface<TargetCase> {};

TEST_P(CopyTargetTest, TheOtherProgramGetsTheBytesOfThatKindOrARefusal)
{
    const TargetCase& c = GetParam();
    Form1->Memo1->Lines->SetText(AnsiString(c.text));
    ClearSelection(Selection::Clipboard);
    CaretToTheEndOfTheMemo();
    x.Key("a", XDriver::kControl);
    x.Key("c", XDriver::kControl);
    ASSERT_TRUE(PumpUntil([] { return SelectionHasOwner(Selection::Clipboard); }, 30s));
    std::string copiedText = Form1->Memo1->Lines->Text().str();
    ASSERT_FALSE(copiedText.empty());
    copiedText.pop_back(); // the break that Text() ends with is not in the memo
    ASSERT_TRUE(copiedText == c.text) << "the memo holds " << copiedText.size() << " bytes";

    testing::internal::CaptureStderr();
    const auto copied = ReadSelection(Selection::Clipboard, [] { Application->ProcessMessages(); }, 60s, c.target);
    testing::internal::GetCapturedStderr(); // xclip says why it got nothing
    if (!c.expected) {
        EXPECT_FALSE(copied) << "sent " << copied->size() << " bytes";
    } else {
        ASSERT_TRUE(copied) << "refused";
        EXPECT_TRUE(*copied == *c.expected) << "got " << copied->size() << " bytes: " << copied->substr(0, 40);
    }
    // The program goes on: a click still appends.
    const int lines = Form1->Memo1->Lines->Count();
    ClickButton1();
    EXPECT_TRUE(WaitForLineCount(lines + 8));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CopyTargetTest,
    testing::Values(TargetCase{"StringFits", kCafe, "STRING", kCafeLatin1},
                    TargetCase{"StringBeyondLatin1", kBeyond, "STRING", std::nullopt},
                    TargetCase{"Utf8String", kBeyond, "UTF8_STRING", kBeyond},
                    TargetCase{"Text", kBeyond, "TEXT", kBeyond},
                    TargetCase{"NotText", kCafe, "image/png", std::nullopt},
                    TargetCase{"Unknown", kCafe, "CPUIDVIEW_NO_SUCH_TARGET", std::nullopt},
                    TargetCase{"LargeStringFits", kLargeCafe, "STRING", kLargeCafeLatin1},
                    TargetCase{"LargeStringBeyondLatin1", kLargeCafe + kBeyond, "STRING", std::nullopt},
                    TargetCase{"LargeUtf8String", kLargeCafe, "UTF8_STRING", kLargeCafe}),
    [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

} // namespace
