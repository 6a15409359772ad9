// Pastes from other programs, which own the clipboard or the primary
// selection in processes of their own: the text arrives whole and byte for
// byte at any size (large ones come in pieces), goes where the user pastes
// it, and the program's lines still go after it.
#include "MainWindowFixture.h"
#include "SelectionOwner.h"
#include "classes/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace std::chrono_literals;
using Selection = SelectionOwner::Selection;

// `size` bytes of the user's own lines, with letters beyond ASCII, ending in
// a line break.
std::string UserText(std::size_t size)
{
    static const char* const words[] = {"Größe ", "résumé ", "€ 42 ", "naïve ", "plain words "};
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; text.size() < size; ++i) {
        std::string line = "line " + std::to_string(i) + ":";
        for (std::size_t w = 0; w <= i % 7; ++w)
            line += words[(i + w) % 5];
        line += '\n';
        if (line.size() > size - text.size())
            line = std::string(size - text.size() - 1, 'x') + '\n';
        text += line;
    }
    return text;
}

// Where two texts first differ, for a message that does not print megabytes.
std::string FirstDifference(const std::string& actual, const std::string& expected)
{
    const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin();
    const auto from = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, at - 20));
    return "lengths " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at " + std::to_string(at) + ": '" + actual.substr(from, 40) + "' against '" +
           expected.substr(from, 40) + "'";
}

class ClipboardTest : public MainWindowFixture {
protected:
    // Reading a large memo copies it, so the text is looked at now and then
    // rather than at every turn of the event loop.
    static bool WaitForText(const std::string& expected, std::chrono::seconds timeout = 120s)
    {
        auto next = std::chrono::steady_clock::now();
        return PumpUntil(
            [&] {
                if (std::chrono::steady_clock::now() < next)
                    return false;
                next = std::chrono::steady_clock::now() + 50ms;
                return static_cast<std::size_t>(Form1->Memo1->Lines->Text().Length()) == expected.size();
            },
            timeout);
    }

    static void ExpectText(const std::string& expected)
    {
        const std::string text = Form1->Memo1->Lines->Text().str();
        EXPECT_TRUE(text == expected) << FirstDifference(text, expected);
    }

    void CaretToTheEndOfTheMemo()
    {
        ClickAt(320 + 40, 72 + 8);
        ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->Focused(); }));
        x.Key("End", XDriver::kControl);
    }

    // A click on Button1 puts its eight lines after everything there is.
    void ExpectAClickToFollow(const std::string& text)
    {
        ClickButton1();
        std::string expected = text;
        for (int leaf = 1; leaf <= 8; ++leaf)
            expected += TForm1::CpuidHex(leaf).str() + "\n";
        ASSERT_TRUE(WaitForText(expected, 60s));
        ExpectText(expected);
    }
};

class PasteSizeTest : public ClipboardTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(PasteSizeTest, CtrlVPastesItWholeAndAClickAppendsAfterIt)
{
    const std::string pasted = UserText(GetParam());
    const SelectionOwner owner(pasted);
    CaretToTheEndOfTheMemo();
    x.Key("v", XDriver::kControl);
    const std::string expected = "Memo1" + pasted;
    ASSERT_TRUE(WaitForText(expected)) << "length now " << Form1->Memo1->Lines->Text().Length();
    ExpectText(expected);
    ExpectAClickToFollow(expected);
}

// A small paste comes in one piece; 1,050,000 bytes is the smallest that the
// owner sends in pieces; 100 MB is many pieces.
INSTANTIATE_TEST_SUITE_P(Sizes, PasteSizeTest, testing::Values(std::size_t{40}, std::size_t{1'050'000}, std::size_t{100'000'000}),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return "Bytes" + std::to_string(info.param);
                         });

TEST_F(ClipboardTest, TheMiddleButtonPastesThePrimarySelectionWhereItIsPressed)
{
    const std::string pasted = UserText(3'000'000);
    const SelectionOwner owner(pasted, Selection::Primary);
    const auto at = x.Geometry(window_);
    MiddleClick(at.x + 320 + 4, at.y + 72 + 8); // before the "M" of "Memo1"
    const std::string expected = pasted + "Memo1\n";
    ASSERT_TRUE(WaitForText(expected));
    ExpectText(expected);
    EXPECT_TRUE(Form1->Memo1->Focused());
    ExpectAClickToFollow(expected);
}

TEST_F(ClipboardTest, TextFromAnOwnerOfLatin1OnlyArrivesAsTheSameLetters)
{
    const SelectionOwner owner("caf\xE9 cr\xE8me \xBD\n", Selection::Clipboard, "STRING");
    CaretToTheEndOfTheMemo();
    x.Key("v", XDriver::kControl);
    const std::string expected = "Memo1café crème ½\n";
    ASSERT_TRUE(WaitForText(expected, 30s));
    ExpectText(expected);
}

TEST_F(ClipboardTest, WhatTheUserCopiesFromTheMemoOtherProgramsAndTheMemoPaste)
{
    ClickButton1();
    ASSERT_TRUE(WaitForLineCount(9));
    std::string text = Form1->Memo1->Lines->Text().str();
    text.pop_back(); // the break that Text() ends with is not in the memo
    CaretToTheEndOfTheMemo();
    x.Key("a", XDriver::kControl);
    x.Key("c", XDriver::kControl);
    x.Key("End", XDriver::kControl);
    x.Key("v", XDriver::kControl);
    ASSERT_TRUE(WaitForText(text + text + "\n", 30s));
    ExpectText(text + text + "\n");

    const auto copied = ReadSelection(Selection::Clipboard, [] { Application->ProcessMessages(); });
    ASSERT_TRUE(copied);
    EXPECT_EQ(*copied, text);
}

} // namespace
