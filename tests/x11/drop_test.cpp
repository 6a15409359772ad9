// Text dragged from another program and dropped on the memo: the other
// program (in a process of its own) owns the text and goes through the
// whole drop with the window; the text arrives whole and byte for byte at
// any size (large ones come in pieces) where it was let go, as the user's
// own edit, and the program's lines still go after it.
#include "MainWindowFixture.h"
#include "ToolkitLine.h"
#include "SampleText.h"
#include "XdndSource.h"
#include "classes/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace std::chrono_literals;

class DropTest : public MainWindowFixture {
protected:
    // Drops `text` on a point of the memo (client coordinates of the window).
    DropOutcome Drop(const std::string& text, int clientX, int clientY)
    {
        const auto at = x.Geometry(window_);
        return DropText(text, at.x + clientX, at.y + clientY, [] { Application->ProcessMessages(); });
    }

    // A finished drop has brought the whole text: nothing is left to come,
    // so the memo is checked at once.
    static void ExpectDone(const DropOutcome& outcome)
    {
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.report;
        EXPECT_NE(outcome.report.find("status 1 XdndActionCopy\n"), std::string::npos) << outcome.report;
        EXPECT_NE(outcome.report.find("finished 1 XdndActionCopy\n"), std::string::npos) << outcome.report;
    }

    // On the memo's first line: right of "Memo1", where the caret is not
    // yet, and before its "M".
    static int FirstLineY() { return OnMemo1sFirstLine().second; }
    static int AfterMemo1X() { return DescribedBounds("Memo1").left + 300; }
    static int BeforeMemo1X() { return DescribedBounds("Memo1").left + 4; }
};

struct DropCase {
    std::size_t bytes;
    bool unsized; // pieces announced without the total size, as xclip does
};

class DropSizeTest : public DropTest, public testing::WithParamInterface<DropCase> {};

TEST_P(DropSizeTest, TheTextArrivesWholeWhereItIsLetGoAndAClickAppendsAfterIt)
{
    const std::string dragged = LinesOfText(GetParam().bytes);
    const auto at = x.Geometry(window_);
    const DropOutcome outcome = DropText(dragged, at.x + AfterMemo1X(), at.y + FirstLineY(),
                                         [] { Application->ProcessMessages(); }, GetParam().unsized);
    ExpectDone(outcome);
    const std::string expected = "Memo1" + dragged; // the dropped text ends the memo with its break
    ExpectMemoText(expected);
    ExpectAClickToFollow(expected);
}

// A small drop comes in one piece; 2 MB and 20 MB come in many, announced
// with their size or without it.
INSTANTIATE_TEST_SUITE_P(Sizes, DropSizeTest,
                         testing::Values(DropCase{40, false}, DropCase{2'000'000, true}, DropCase{20'000'000, true},
                                         DropCase{20'000'000, false}),
                         [](const testing::TestParamInfo<DropCase>& info) {
                             return "Bytes" + std::to_string(info.param.bytes) + (info.param.unsized ? "Unsized" : "");
                         });

TEST_F(DropTest, CtrlZTakesTheDropBackAsItWouldAPaste)
{
    const std::string dragged = LinesOfText(3'000'000);
    ExpectDone(Drop(dragged, BeforeMemo1X(), FirstLineY()));
    ExpectMemoText(dragged + "Memo1\n");
    // Where the window manager has not yet given the window the focus that
    // the drop asked for, the user clicks into the memo first.
    if (!PumpUntil([] { return Form1->Memo1->Focused(); }, 2s)) {
        const Box memo = DescribedBounds("Memo1");
        ClickAt(memo.left + 200, memo.Bottom() - 9);
        ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->Focused(); }));
    }
    x.Key("z", XDriver::kControl);
    ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->Lines->Text().str() == "Memo1\n"; }));
    toolkit_line::PressRedo(x);
    ASSERT_TRUE(PumpUntil([&] { return Form1->Memo1->Lines->Text().Length() == static_cast<int>(dragged.size() + 6); }));
    ExpectMemoText(dragged + "Memo1\n");
}

TEST_F(DropTest, TextOfferedOnlyAsLatin1ArrivesAsTheSameLetters)
{
    const auto at = x.Geometry(window_);
    const DropOutcome outcome = DropText("caf\xE9 cr\xE8me \xBD\n", at.x + AfterMemo1X(), at.y + FirstLineY(),
                                         [] { Application->ProcessMessages(); }, false, {"STRING"});
    ExpectDone(outcome);
    ExpectMemoText("Memo1caf\xC3\xA9 cr\xC3\xA8me \xC2\xBD\n");
}

} // namespace
