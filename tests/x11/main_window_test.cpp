// The main window on a real X server, driven with real input events.
#include "MainWindowFixture.h"
#include "XScreen.h"
#include "classes/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using MainWindowTest = MainWindowFixture;

// What the description says of the window's model is checked without a
// display (form_model_test.cpp); here, where the real window is on the screen.
TEST_F(MainWindowTest, OpensAsTheFormDescriptionSays)
{
    const auto frame = x.Frame(window_); // the window itself when no window manager frames it
    const Box described = DescribedBounds("Form1");
    EXPECT_EQ(frame.x, described.left);
    EXPECT_EQ(frame.y, described.top);
    EXPECT_EQ(frame.width, described.width);
    EXPECT_EQ(frame.height, described.height);
}

// The description asks for the system's button-face colour: the window's
// client area is painted as the button's face is.
TEST_F(MainWindowTest, TheWindowHasTheColourOfTheButtonsFace)
{
    const Snapshot shot(window_);
    ASSERT_TRUE(shot.Valid());
    const Box button = DescribedBounds("Button1");
    const unsigned long face = shot.Rgb(button.left + 5, button.MiddleY()); // inside the frame, short of the caption
    EXPECT_EQ(shot.Rgb(20, 20), face);
    EXPECT_EQ(shot.Rgb(button.MiddleX(), button.Bottom() + 35), face);
}

TEST_F(MainWindowTest, TheButtonIsWhereTheDescriptionPutsIt)
{
    const Box button = DescribedBounds("Button1");
    ClickAt(button.left - 3, button.MiddleY()); // just left of it
    ClickAt(button.MiddleX(), button.Bottom() + 3); // just below it
    // A wrong click would bring lines, so the sentinel is the focus moving
    // on, by a click: a window manager may hold clicks back while keys go on.
    ASSERT_TRUE(ClickIntoMemo1());
    EXPECT_EQ(Form1->Memo1->Lines->Count(), 1);
    ClickAt(button.left + 1, button.top + 1);
    ASSERT_TRUE(WaitForLineCount(9));
}

TEST_F(MainWindowTest, EachClickAppendsLeavesOneToEight)
{
    ClickButton1();
    ASSERT_TRUE(WaitForLineCount(9));
    auto lines = Lines(*Form1->Memo1);
    EXPECT_EQ(lines[0], "Memo1");
    ExpectLeafLines(lines, 1);

    for (int n = 2; n <= 4; ++n) {
        ClickButton1();
        ASSERT_TRUE(WaitForLineCount(1 + 8 * n)) << "after " << n << " clicks";
    }
    lines = Lines(*Form1->Memo1);
    EXPECT_EQ(lines[0], "Memo1");
    ExpectLeafLines(lines, 1);
}

TEST_F(MainWindowTest, SpaceAndEnterOnTheFocusedButtonClickIt)
{
    ASSERT_TRUE(Form1->Button1->Focused());
    x.Key("space");
    ASSERT_TRUE(WaitForLineCount(9));
    x.Key("Return");
    ASSERT_TRUE(WaitForLineCount(17));
    ExpectLeafLines(Lines(*Form1->Memo1), 1);
}

TEST_F(MainWindowTest, TabMovesTheFocusAndTypesNoTab)
{
    x.Key("Tab");
    ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->Focused(); }));
    x.Key("Tab");
    ASSERT_TRUE(PumpUntil([] { return Form1->Button1->Focused(); }));
    x.Key("Tab", XDriver::kShift);
    ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->Focused(); }));
    x.Key("Tab", XDriver::kShift);
    ASSERT_TRUE(PumpUntil([] { return Form1->Button1->Focused(); }));
    EXPECT_EQ(Form1->Memo1->Lines->Text(), AnsiString("Memo1\n"));
}

TEST_F(MainWindowTest, TheUsersTextStaysWhereverTheCaretIs)
{
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("Home");
    for (const char* key : {"a", "b", "Return"})
        x.Key(key);
    ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->Lines->Text() == AnsiString("ab\nMemo1\n"); }));

    ClickButton1();
    ASSERT_TRUE(WaitForLineCount(10));
    const auto lines = Lines(*Form1->Memo1);
    EXPECT_EQ(lines[0], "ab");
    EXPECT_EQ(lines[1], "Memo1");
    ExpectLeafLines(lines, 2);
}

// The editor shows what Lines holds: no empty line after the last one, so
// Ctrl+End lands at the end of the last line, fresh and after a click.
TEST_F(MainWindowTest, CtrlEndLandsOnTheLastLine)
{
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("End", XDriver::kControl);
    x.Key("x");
    ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->Lines->Count() == 1 && Form1->Memo1->Lines->Strings(0) == "Memo1x"; }))
        << Form1->Memo1->Lines->Text().str();

    ClickButton1();
    ASSERT_TRUE(WaitForLineCount(9));
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("End", XDriver::kControl);
    x.Key("y");
    ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->Lines->Strings(8).Length() == 33; }));
    auto lines = Lines(*Form1->Memo1);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Memo1x");
    EXPECT_EQ(lines[8].back(), 'y');
    lines[8].pop_back();
    ExpectLeafLines(lines, 1);
}

TEST_F(MainWindowTest, CtrlASelectsTheWholeText)
{
    ClickButton1();
    ASSERT_TRUE(WaitForLineCount(9));
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("a", XDriver::kControl);
    x.Key("x"); // replaces what is selected
    ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->Lines->Text() == AnsiString("x\n"); }))
        << Form1->Memo1->Lines->Text().str();
}

TEST_F(MainWindowTest, AnEmptiedMemoGetsExactlyEightLines)
{
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("Home");
    for (int i = 0; i < 6; ++i)
        x.Key("Delete");
    ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->Lines->Text().IsEmpty(); }));
    ClickButton1();
    ASSERT_TRUE(WaitForLineCount(8));
    ExpectLeafLines(Lines(*Form1->Memo1), 0);
}

// The memo keeps where its lines start; what the user changes in the middle
// of them is read as it now is, line by line, and the next click's lines
// still follow.
TEST_F(MainWindowTest, LinesAreReadAsTheUserLeftThemInTheMiddle)
{
    ClickButton1();
    ASSERT_TRUE(WaitForLineCount(9));
    ClickButton1();
    ASSERT_TRUE(WaitForLineCount(17));
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("Home", XDriver::kControl);
    for (int i = 0; i < 4; ++i)
        x.Key("Down");
    x.Key("End");
    x.Key("Delete"); // joins the lines of leaves 4 and 5
    ASSERT_TRUE(WaitForLineCount(16));
    const auto expectLinesAsText = [] {
        const auto lines = Lines(*Form1->Memo1);
        ASSERT_EQ(Form1->Memo1->Lines->Count(), static_cast<int>(lines.size()));
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(Form1->Memo1->Lines->Strings(static_cast<int>(i)).str(), lines[i]) << "line " << i;
    };
    expectLinesAsText();
    EXPECT_EQ(Form1->Memo1->Lines->Strings(4).str(), TForm1::CpuidHex(4).str() + TForm1::CpuidHex(5).str());

    ClickButton1();
    ASSERT_TRUE(WaitForLineCount(24));
    expectLinesAsText();
    ExpectLeafLines(Lines(*Form1->Memo1), 16);
}

TEST_F(MainWindowTest, EscapeDoesNotCloseTheWindow)
{
    x.Key("Escape");
    ASSERT_TRUE(AwaitSpaceOnButton1());
    EXPECT_TRUE(Form1->Visible());
    EXPECT_FALSE(Application->Terminated());
}

} // namespace
