// Undo and redo are the user's: they take back and bring back the user's
// edits only, never the program's lines. On FLTK 1.3 the memo keeps the last
// edit, and Ctrl+Z again is its redo; on FLTK 1.4 it keeps them all, one
// Ctrl+Z each, brought back by Ctrl+Shift+Z or Ctrl+Y.
#include "MainWindowFixture.h"
#include "ToolkitLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

class UndoTest : public MainWindowFixture {
protected:
    static bool WaitForText(const std::string& expected)
    {
        return PumpUntil([&] { return MemoText() == expected; });
    }
};

// The user types where the caret key puts it, Button1 is clicked, and
// Ctrl+Z and then redo undo and redo the typing, with the lines staying.
struct TypingPlace {
    const char* name;
    const char* caretKey;
    std::string typed;                   // the memo after the typing
    std::string undone, redone;          // after the click, Ctrl+Z and redo
};

void PrintTo(const TypingPlace& place, std::ostream* out)
{
    *out << place.name;
}

class UndoTypingTest : public UndoTest, public testing::WithParamInterface<TypingPlace> {};

TEST_P(UndoTypingTest, CtrlZTakesBackTheTypingAndLeavesTheLines)
{
    const auto& place = GetParam();
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key(place.caretKey, XDriver::kControl);
    for (const char* key : {"x", "y", "z"})
        x.Key(key);
    ASSERT_TRUE(WaitForText(place.typed));

    ClickButton1();
    ASSERT_TRUE(WaitForLineCount(static_cast<int>(SplitLines(place.typed, "\n").size()) + 8));
    const std::string lines = OneClicksLines();
    x.Key("Tab"); // back to the memo, the caret where the typing left it
    x.Key("z", XDriver::kControl);
    ASSERT_TRUE(WaitForText(place.undone + lines)) << "now: " << MemoText();
    toolkit_line::PressRedo(x);
    ASSERT_TRUE(WaitForText(place.redone + lines)) << "now: " << MemoText();
}

INSTANTIATE_TEST_SUITE_P(
    Places, UndoTypingTest,
    testing::Values(TypingPlace{"BeforeTheText", "Home", "xyzMemo1\n", "Memo1\n", "xyzMemo1\n"},
                    // Typing at the end is where the click's lines go too.
                    TypingPlace{"AfterTheText", "End", "Memo1xyz\n", "Memo1\n", "Memo1xyz\n"}),
    [](const testing::TestParamInfo<TypingPlace>& info) { return std::string(info.param.name); });

TEST_F(UndoTest, CtrlZWithOnlyTheProgramsLinesAddedRemovesNothing)
{
    for (int n = 1; n <= 2; ++n) {
        ClickButton1();
        ASSERT_TRUE(WaitForLineCount(1 + 8 * n));
    }
    x.Key("Tab");
    x.Key("z", XDriver::kControl);
    x.Key("Tab", XDriver::kShift);
    ASSERT_TRUE(AwaitSpaceOnButton1());
    EXPECT_EQ(MemoText(), "Memo1\n" + OneClicksLines() + OneClicksLines() + OneClicksLines());
}

// Two edits with the program's lines between them: FLTK 1.4 takes them
// back one Ctrl+Z each, the later first, and brings them back with either
// redo key; FLTK 1.3 takes back the later one, and Ctrl+Z again brings it
// back. The lines stay throughout, and the first Ctrl+Z too many changes
// nothing.
TEST_F(UndoTest, EditsAreTakenBackAndBroughtBackInTurn)
{
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("End", XDriver::kControl);
    x.Key("a");
    ASSERT_TRUE(WaitForText("Memo1a\n"));
    ClickButton1();
    ASSERT_TRUE(WaitForLineCount(9));
    const std::string lines = OneClicksLines();
    x.Key("Tab");
    x.Key("Home", XDriver::kControl);
    x.Key("b");
    ASSERT_TRUE(WaitForText("bMemo1a\n" + lines));

    x.Key("z", XDriver::kControl);
    ASSERT_TRUE(WaitForText("Memo1a\n" + lines)) << "now: " << MemoText();
    if (!toolkit_line::kKeepsEditHistory) {
        x.Key("z", XDriver::kControl);
        ASSERT_TRUE(WaitForText("bMemo1a\n" + lines)) << "now: " << MemoText();
        return;
    }
    x.Key("z", XDriver::kControl);
    ASSERT_TRUE(WaitForText("Memo1\n" + lines)) << "now: " << MemoText();
    // Nothing left to take back: the description's text and the lines stay.
    x.Key("z", XDriver::kControl);
    x.Key("Tab", XDriver::kShift);
    ASSERT_TRUE(AwaitSpaceOnButton1());
    EXPECT_EQ(MemoText(), "Memo1\n" + lines + lines);
    x.Key("Tab");
    x.Key("y", XDriver::kControl);
    ASSERT_TRUE(WaitForText("Memo1a\n" + lines + lines)) << "now: " << MemoText();
    x.Key("z", XDriver::kControl | XDriver::kShift);
    ASSERT_TRUE(WaitForText("bMemo1a\n" + lines + lines)) << "now: " << MemoText();
}

} // namespace
