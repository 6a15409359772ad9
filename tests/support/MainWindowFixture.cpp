/*
 * Drives the real main window through X input and checks the memo's text from inside the same
 * process. Input goes out through `x`; its effect is awaited by pumping the application's events,
 * since the window can react only while this thread handles them. The expected lines come from
 * TForm1::CpuidHex, so the suite is pinned to one processor before the program starts.
 */
#include "MainWindowFixture.h"

#include "SampleText.h"
#include "classes/Application.h"

std::vector<std::string> Lines(TMemo& memo)
{
    return SplitLines(memo.Lines->Text().view(), "\n");
}

void ExpectLeafLines(const std::vector<std::string>& lines, std::size_t first)
{
    // Without this check the unsigned subtraction below would wrap round when `first` lies past
    // the end.
    ASSERT_GE(lines.size(), first);
    // Only whole clicks pass; no lines at all from `first` on pass as well.
    ASSERT_EQ((lines.size() - first) % 8, 0u);
    std::string leafLines[9];
    for (int leaf = 1; leaf <= 8; ++leaf)
        leafLines[leaf] = TForm1::CpuidHex(leaf).str();
    for (std::size_t i = first; i < lines.size(); ++i) {
        const auto leaf = (i - first) % 8 + 1;
        if (lines[i] != leafLines[leaf]) {
            ADD_FAILURE() << "line " << i << " is '" << lines[i] << "', expected leaf " << leaf << ": "
                          << leafLines[leaf];
            // One failure is enough: a single missing line would shift all those after it.
            return;
        }
    }
}

std::string OneClicksLines()
{
    std::string lines;
    for (int leaf = 1; leaf <= 8; ++leaf)
        lines += TForm1::CpuidHex(leaf).str() + "\n";
    return lines;
}

void MainWindowFixture::SetUpTestSuite()
{
    PinToCurrentProcessor();
    MainFormTest::SetUpTestSuite();
}

void MainWindowFixture::SetUp()
{
    ShowOnScreen(std::chrono::seconds(30));
    // A failed ASSERT in ShowOnScreen() returns from that function only, so it has to be asked for
    // here.
    if (HasFatalFailure())
        return;
    // The keyboard has arrived once Tab and Shift+Tab have gone round from
    // Button1, where the focus starts, and back.
    ASSERT_TRUE(AwaitSentinel([this] { x.Key("Tab"); }, [] { return Form1->Memo1->Focused(); }));
    ASSERT_TRUE(AwaitSentinel([this] { x.Key("Tab", XDriver::kShift); }, [] { return Form1->Button1->Focused(); }));
}

void MainWindowFixture::ShowOnScreen(std::chrono::seconds timeout)
{
    OpenMainForm();
    auto window = x.WaitForWindow("Form1", timeout);
    ASSERT_TRUE(window);
    window_ = *window;
    x.Focus(window_);
}

void MainWindowFixture::ClickAt(int clientX, int clientY)
{
    // Asked for at each click, as the window may have moved; the click itself needs screen
    // coordinates.
    const auto at = x.Geometry(window_);
    x.MoveAndClick(at.x + clientX, at.y + clientY);
}

void MainWindowFixture::ClickButton1()
{
    const Box button = DescribedBounds("Button1");
    ClickAt(button.MiddleX(), button.MiddleY());
}

bool MainWindowFixture::ClickIntoMemo1()
{
    const auto [x, y] = OnMemo1sFirstLine();
    return AwaitSentinel([&] { ClickAt(x, y); }, [] { return Form1->Memo1->Focused(); });
}

void MainWindowFixture::CaretToTheEndOfTheMemo()
{
    ASSERT_TRUE(ClickIntoMemo1());
    // Only sent, not awaited: a caller that depends on the caret must wait for a later effect.
    x.Key("End", XDriver::kControl);
}

bool MainWindowFixture::WaitForLineCount(int count)
{
    return PumpUntil([count] { return Form1->Memo1->Lines->Count() == count; });
}

bool MainWindowFixture::AwaitSpaceOnButton1()
{
    // Taken before the key is sent: from 1 line the wait is for exactly 9.
    const int count = Form1->Memo1->Lines->Count() + 8;
    return AwaitSentinel([this] { x.Key("space"); }, [count] { return Form1->Memo1->Lines->Count() == count; });
}

bool MainWindowFixture::WaitForMemoLength(std::size_t length, std::chrono::seconds timeout)
{
    auto next = std::chrono::steady_clock::now();
    return PumpUntil(
        [&] {
            // Returning false between looks keeps events flowing. The first look is immediate,
            // later ones at least 50 ms apart.
            if (std::chrono::steady_clock::now() < next)
                return false;
            next = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            return static_cast<std::size_t>(Form1->Memo1->Lines->Text().Length()) == length;
        },
        timeout);
}

void MainWindowFixture::ExpectMemoText(const std::string& expected)
{
    const std::string text = MemoText();
    // Comparing inside EXPECT_TRUE keeps both whole texts out of the failure message.
    EXPECT_TRUE(text == expected) << FirstDifference(text, expected);
}

void MainWindowFixture::ExpectAClickToFollow(const std::string& text, std::chrono::seconds timeout)
{
    ClickButton1();
    const std::string expected = text + OneClicksLines();
    ASSERT_TRUE(WaitForMemoLength(expected.size(), timeout));
    ExpectMemoText(expected);
}
