// What a long session and a user's large text do to the memo: nothing is
// lost, every line is exact, and memory grows only by the text added.
#include "ChildProcess.h"
#include "MainWindowFixture.h"
#include "SelectionOwner.h"
#include "classes/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

using SessionTest = MainWindowFixture;

TEST_F(SessionTest, HundredThousandClicksKeepEveryLineAndOnlyTheirText)
{
    constexpr int kClicks = 100000;
    ClickButton1(); // the first through the X server, the rest through the button's own click path
    ASSERT_TRUE(WaitForLineCount(9));
    const long before = ResidentKiB();
    for (int i = 1; i < kClicks; ++i) {
        Form1->Button1->Click();
        if (i % 16 == 0)
            Application->ProcessMessages(); // redraw as the screen keeps up
    }
    Application->ProcessMessages();
    const long grownKiB = ResidentKiB() - before;

    const auto lines = Lines(*Form1->Memo1);
    ASSERT_EQ(lines.size(), 1u + 8u * kClicks);
    EXPECT_EQ(lines[0], "Memo1");
    ExpectLeafLines(lines, 1);

#if defined(CPUIDVIEW_SANITIZED)
    (void)grownKiB; // the sanitizers keep freed memory in quarantine
#else
    const double textKiB = (kClicks - 1) * 8.0 * 33 / 1024;
    RecordProperty("resident_growth_kib", static_cast<int>(grownKiB));
    EXPECT_LT(grownKiB, 1.6 * textKiB + 8 * 1024) << "text added: " << textKiB << " KiB";
#endif
}

// Where the user leaves the caret after the paste, and where that puts the
// caret and the selection (start, length) in the text.
struct PastePlace {
    const char* name;
    void (*placeCaret)(const XDriver&);
    std::pair<std::size_t, std::size_t> (*caret)(const std::string& text);
};

std::size_t LineStart(const std::string& text, int line)
{
    std::size_t at = 0;
    for (int i = 0; i < line; ++i)
        at = text.find('\n', at) + 1;
    return at;
}

class PasteTest : public MainWindowFixture, public testing::WithParamInterface<PastePlace> {};

TEST_P(PasteTest, TenMegabytesPastedStayAndTheNewLinesFollowThem)
{
    std::string pasted;
    for (int i = 0; pasted.size() < 10u * 1024 * 1024; ++i)
        pasted += "user line " + std::to_string(i) + " of a large paste, kept as it was typed\n";
    const SelectionOwner owner(pasted); // another program's copy

    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("End", XDriver::kControl);
    x.Key("v", XDriver::kControl);
    ASSERT_TRUE(PumpUntil([&] { return Form1->Memo1->Lines->Text().Length() == static_cast<int>(5 + pasted.size()); },
                          std::chrono::seconds(30)));
    const std::string before = Form1->Memo1->Lines->Text().str();
    GetParam().placeCaret(x); // the click comes after these keys, so it finds the caret placed

    ClickButton1();
    const int expected = static_cast<int>(SplitLines(before, "\n").size()) + 8;
    ASSERT_TRUE(PumpUntil([&] { return Form1->Memo1->Lines->Count() == expected; }, std::chrono::seconds(30)));
    std::string after = Form1->Memo1->Lines->Text().str();
    ASSERT_EQ(after.compare(0, before.size(), before), 0) << "the user's text changed";
    ExpectLeafLines(SplitLines(after.substr(before.size()), "\n"), 0);

    // A key typed back in the memo lands where the caret keys put the caret,
    // or in place of the selection they made: they arrived, and the lines
    // went past both.
    x.Key("Tab");
    x.Key("z");
    ASSERT_TRUE(PumpUntil([&] { return Form1->Memo1->Lines->Text().Length() != static_cast<int>(after.size()); },
                          std::chrono::seconds(30)));
    const auto [start, length] = GetParam().caret(before);
    after.replace(start, length, "z");
    const std::string typed = Form1->Memo1->Lines->Text().str();
    const auto differs = std::mismatch(typed.begin(), typed.end(), after.begin(), after.end());
    EXPECT_TRUE(typed == after) << "the texts differ from " << (differs.first - typed.begin())
                                << " on; the caret was put at " << start << " (text of " << typed.size()
                                << " characters, expected " << after.size() << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Places, PasteTest,
    testing::Values(PastePlace{"CaretAtTheEnd", [](const XDriver&) {},
                               [](const std::string& text) { return std::pair{text.size(), std::size_t{0}}; }},
                    PastePlace{"CaretInTheMiddle",
                               [](const XDriver& x) {
                                   x.Key("Home", XDriver::kControl);
                                   for (int i = 0; i < 5; ++i)
                                       x.Key("Down");
                                   x.Key("Right");
                               },
                               [](const std::string& text) { return std::pair{LineStart(text, 5) + 1, std::size_t{0}}; }},
                    PastePlace{"SelectionInTheMiddle",
                               [](const XDriver& x) {
                                   x.Key("Home", XDriver::kControl);
                                   x.Key("Down");
                                   for (int i = 0; i < 3; ++i)
                                       x.Key("Down", XDriver::kShift);
                               },
                               [](const std::string& text) {
                                   return std::pair{LineStart(text, 1), LineStart(text, 4) - LineStart(text, 1)};
                               }}),
    [](const testing::TestParamInfo<PastePlace>& info) { return std::string(info.param.name); });

} // namespace
