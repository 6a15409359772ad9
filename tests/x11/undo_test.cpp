// Undo and redo (Ctrl+Z, and Ctrl+Z again) are the user's: they take back
// and bring back the user's last edit only, never the program's lines.
#include "MainWindowFixture.h"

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
// Ctrl+Z and Ctrl+Z again undo and redo the typing, with the lines staying.
struct TypingPlace {
    const char* name;
    const char* caretKey;
    std::string typed;                   // the memo after the typing
    std::string undone, redone;          // after the click and one, two Ctrl+Z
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
    x.Key("z", XDriver::kControl);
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

} // namespace
