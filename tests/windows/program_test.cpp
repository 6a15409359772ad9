// The Windows program under Wine, driven through its real message path.
#include "CpuidInstruction.h"
#include "CpuidLine.h"
#include "FormDescription.h"
#include "MainWindowUnderTest.h"
#include "TextLines.h"
#include "Unit1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// CPUID as the cpuid program read it on the Linux side (pinned-reading.sh),
// on the one processor that Wine, these tests and the program run on.
using Reading = std::map<std::pair<int, int>, std::string>;

const Reading& IndependentReading()
{
    static const Reading reading = [] {
        Reading parsed;
        const char* text = std::getenv("CPUIDVIEW_READING");
        std::istringstream entries(text ? text : "");
        for (std::string entry; entries >> entry;) {
            int leaf = 0, subleaf = 0;
            char line[33] = {};
            if (std::sscanf(entry.c_str(), "%d.%d=%32s", &leaf, &subleaf, line) == 3)
                parsed[{leaf, subleaf}] = line;
        }
        return parsed;
    }();
    return reading;
}

std::string Expected(int leaf, int subleaf = 0)
{
    const auto found = IndependentReading().find({leaf, subleaf});
    if (found != IndependentReading().end())
        return found->second;
    ADD_FAILURE() << "no independent reading of leaf " << leaf << " sub-leaf " << subleaf
                  << ": run these tests through tests/windows/pinned-reading.sh, as ctest does";
    return {};
}

void ExpectLeafLines(const std::vector<std::string>& lines, std::size_t first)
{
    ASSERT_EQ((lines.size() - first) % 8, 0u) << "lines: " << lines.size();
    for (std::size_t i = first; i < lines.size(); ++i) {
        const int leaf = static_cast<int>((i - first) % 8) + 1;
        EXPECT_EQ(lines[i], Expected(leaf)) << "line " << i << ", leaf " << leaf;
    }
}

Box BoxOf(const RECT& r)
{
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The outer frame on the screen, and a control in its parent's client area.
Box FrameOf(HWND window)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    return BoxOf(frame);
}

Box BoxInParent(HWND control)
{
    return BoxOf(RectInParent(control));
}

class WindowsProgramTest : public MainWindowUnderTest {
protected:
    // The sentinel: the program takes posted messages in the order they were
    // posted, so once a click posted after some input has brought its eight
    // lines, that input has been handled.
    bool AwaitPostedClick()
    {
        const std::size_t count = MemoLines().size() + 8;
        PostMessageA(button_, BM_CLICK, 0, 0);
        return WaitUntil([&] { return MemoLines().size() == count; });
    }

};

TEST_F(WindowsProgramTest, OpensAsTheFormDescriptionSays)
{
    EXPECT_EQ(FrameOf(form_), DescribedBounds("Form1"));
    EXPECT_EQ(ClassOf(button_), "Button");
    EXPECT_EQ(TextOf(button_), "Button1");
    EXPECT_EQ(BoxInParent(button_), DescribedBounds("Button1"));
    EXPECT_EQ(ClassOf(memo_), "Edit");
    EXPECT_EQ(MemoLines(), std::vector<std::string>{"Memo1"});
    EXPECT_EQ(BoxInParent(memo_), DescribedBounds("Memo1"));
    const auto memoStyle = static_cast<DWORD>(GetWindowLongA(memo_, GWL_STYLE));
    EXPECT_TRUE(memoStyle & ES_MULTILINE);
    EXPECT_FALSE(memoStyle & (WS_VSCROLL | WS_HSCROLL | ES_READONLY));
}

// The description asks for the system's button-face colour, whatever the
// desktop's theme makes it.
TEST_F(WindowsProgramTest, TheWindowHasTheSystemsButtonFaceColour)
{
    POINT at{20, 20};
    ClientToScreen(form_, &at);
    HDC screen = GetDC(nullptr);
    COLORREF seen = CLR_INVALID;
    EXPECT_TRUE(WaitUntil([&] { return (seen = GetPixel(screen, at.x, at.y)) == GetSysColor(COLOR_BTNFACE); }))
        << std::hex << "seen " << seen << ", button face " << GetSysColor(COLOR_BTNFACE);
    ReleaseDC(nullptr, screen);
}

TEST_F(WindowsProgramTest, TabOrderIsButtonThenMemoAndTheButtonStartsFocused)
{
    EXPECT_EQ(Focus(), button_);
    PostMessageA(button_, WM_KEYDOWN, VK_TAB, 0);
    PostMessageA(button_, WM_KEYUP, VK_TAB, 0);
    EXPECT_TRUE(WaitUntil([&] { return Focus() == memo_; }));
    ASSERT_TRUE(AwaitPostedClick());
    const auto lines = MemoLines();
    EXPECT_EQ(lines[0], "Memo1"); // no tab character typed
    ExpectLeafLines(lines, 1);
}

TEST_F(WindowsProgramTest, EachClickAppendsLeavesOneToEight)
{
    Click();
    auto lines = MemoLines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Memo1");
    ExpectLeafLines(lines, 1);

    Click(3);
    lines = MemoLines();
    ASSERT_EQ(lines.size(), 1u + 8u * 4u);
    ExpectLeafLines(lines, 1);
}

TEST_F(WindowsProgramTest, EnterOnTheFocusedButtonClicksIt)
{
    PostMessageA(button_, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(WaitUntil([&] { return MemoLines().size() == 9; }));
}

// What the user made of the text before a click: it stays as it is, and
// the click's eight lines follow it.
struct UsersEdit {
    const char* name;
    void (*edit)(HWND memo);
    std::vector<std::string> usersLines;
};

void PrintTo(const UsersEdit& edit, std::ostream* out)
{
    *out << edit.name;
}

class WindowsUsersEditTest : public WindowsProgramTest, public testing::WithParamInterface<UsersEdit> {};

TEST_P(WindowsUsersEditTest, StaysAndTheClicksLinesFollowIt)
{
    const auto& users = GetParam().usersLines;
    GetParam().edit(memo_);
    ASSERT_EQ(MemoLines(), users);
    Click();
    const auto lines = MemoLines();
    ASSERT_EQ(lines.size(), users.size() + 8);
    const auto usersEnd = lines.begin() + static_cast<std::ptrdiff_t>(users.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), usersEnd), users);
    ExpectLeafLines(lines, users.size());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, WindowsUsersEditTest,
    testing::Values(UsersEdit{"TypedBeforeMemo1",
                              [](HWND memo) {
                                  for (char c : std::string("ab"))
                                      SendMessageA(memo, WM_CHAR, static_cast<WPARAM>(c), 0);
                              },
                              {"abMemo1"}},
                    UsersEdit{"EmptiedItGetsExactlyEightLines",
                              [](HWND memo) {
                                  SendMessageA(memo, EM_SETSEL, 0, -1);
                                  SendMessageA(memo, WM_CLEAR, 0, 0);
                              },
                              {}}),
    [](const testing::TestParamInfo<UsersEdit>& info) { return std::string(info.param.name); });

TEST_F(WindowsProgramTest, ClosingTheWindowEndsItWithZero)
{
    PostMessageA(form_, WM_CLOSE, 0, 0);
    EXPECT_EQ(program_.WaitForExit(), 0u);
}

bool IsDescriptionFrame(const Box& frame)
{
    return frame == DescribedBounds("Form1");
}

TEST_F(WindowsProgramTest, MinimisedAndRestoredItKeepsRunningAndItsText)
{
    Click();
    ShowWindow(form_, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(form_) != FALSE; }));
    ASSERT_TRUE(AwaitPostedClick()); // the loop still runs with the window minimised
    EXPECT_FALSE(program_.WaitForExit(0));
    ShowWindow(form_, SW_RESTORE);
    ASSERT_TRUE(WaitUntil([&] { return !IsIconic(form_) && IsDescriptionFrame(FrameOf(form_)); }));
    Click();
    const auto lines = MemoLines();
    ASSERT_EQ(lines.size(), 1u + 8u * 3u);
    EXPECT_EQ(lines[0], "Memo1");
    ExpectLeafLines(lines, 1);
    PostMessageA(form_, WM_CLOSE, 0, 0);
    EXPECT_EQ(program_.WaitForExit(), 0u);
}

TEST_F(WindowsProgramTest, TheWindowIsSizeableAndTheControlsKeepTheirPlace)
{
    const auto style = static_cast<DWORD>(GetWindowLongA(form_, GWL_STYLE));
    for (const DWORD part : {DWORD(WS_CAPTION), DWORD(WS_SYSMENU), DWORD(WS_THICKFRAME), DWORD(WS_MINIMIZEBOX),
                             DWORD(WS_MAXIMIZEBOX)})
        EXPECT_EQ(style & part, part) << std::hex << "style " << style << " lacks " << part;

    auto expectControlsInPlace = [&](const char* when) {
        EXPECT_EQ(BoxInParent(button_), DescribedBounds("Button1")) << when;
        EXPECT_EQ(BoxInParent(memo_), DescribedBounds("Memo1")) << when;
    };
    Click();
    ShowWindow(form_, SW_MAXIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsZoomed(form_) != FALSE; }));
    EXPECT_GT(FrameOf(form_).width, DescribedBounds("Form1").width);
    expectControlsInPlace("maximised");
    ShowWindow(form_, SW_RESTORE);
    ASSERT_TRUE(WaitUntil([&] { return !IsZoomed(form_) && IsDescriptionFrame(FrameOf(form_)); }));

    SetWindowPos(form_, nullptr, 0, 0, 500, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); // smaller than the memo reaches
    ASSERT_TRUE(WaitUntil([&] { return FrameOf(form_).width == 500; }));
    expectControlsInPlace("made smaller");
    Click();
    const auto lines = MemoLines();
    ASSERT_EQ(lines.size(), 17u);
    ExpectLeafLines(lines, 1);
}

// The instruction wrapper as built for Windows, under Wine: each leaf and
// sub-leaf that was read, so that a wrong ECX shows even on a processor
// whose leaves 4 and 7 do not tell sub-leaf 0 from 1.
TEST(WindowsCpuidTest, TheInstructionMatchesTheIndependentReading)
{
    const Reading& reading = IndependentReading();
    ASSERT_FALSE(reading.empty()) << "no CPUIDVIEW_READING: run these tests through tests/windows/pinned-reading.sh";
    std::vector<int> showing;
    for (const auto& [at, line] : reading) {
        const auto [leaf, subleaf] = at;
        SCOPED_TRACE("leaf " + std::to_string(leaf) + " sub-leaf " + std::to_string(subleaf));
        EXPECT_EQ(FormatCpuidLine(ExecuteCpuid(leaf, subleaf)).str(), line);
        if (subleaf == 0)
            EXPECT_EQ(TForm1::CpuidHex(leaf).str(), line);
        else if (Expected(leaf, 0) != line)
            showing.push_back(leaf);
    }
    ASSERT_FALSE(showing.empty()) << "no leaf of this processor tells sub-leaf 0 from 1; a wrong ECX cannot show";
    if (showing.front() > 8)
        std::cout << "  leaves 4 and 7 do not tell sub-leaf 0 from 1 here; a wrong ECX shows in leaf " << showing.front()
                  << ", not in the program's lines\n";
}

// A start-up that fails: the one box says why (nothing of a thrown object
// that is not an Exception), no window comes, and the program ends with 0.
struct FailingStart {
    const char* program; // also the box's title
    const char* message;
};
void PrintTo(const FailingStart& start, std::ostream* out)
{
    *out << start.program;
}

class WindowsStartUpTest : public testing::TestWithParam<FailingStart> {};

TEST_P(WindowsStartUpTest, TheFailureIsShownOnceAndItEndsWithZero)
{
    ProgramUnderTest program(std::string(GetParam().program) + ".exe");
    HWND box = program.WaitForWindow(GetParam().program); // titled with the program's name
    ASSERT_TRUE(box);
    EXPECT_EQ(ClassOf(box), "#32770");
    ASSERT_TRUE(GetDlgItem(box, 0xFFFF)) << "no message in the box";
    EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)), GetParam().message);
    EXPECT_FALSE(program.WaitForWindow("Form1", 0));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.WaitForExit(), 0u); // a second box would keep it running
}

INSTANTIATE_TEST_SUITE_P(Starts, WindowsStartUpTest,
                         testing::Values(FailingStart{"cpuidview_broken_form", BROKEN_FORM_MESSAGE},
                                         FailingStart{"cpuidview_foreign_throw", ""}),
                         [](const testing::TestParamInfo<FailingStart>& info) {
                             return std::string(info.param.program).substr(std::string("cpuidview_").size());
                         });

// The first click fails after three lines, as memory running out in the
// platform fails it: the box says so over the window, which takes no input
// while it is up, and once it is closed the window goes on as before.
TEST(WindowsClickFailureTest, IsShownOverTheWindowWhichGoesOn)
{
    ProgramUnderTest program("cpuidview_failing_click.exe");
    HWND form = program.WaitForWindow("Form1");
    ASSERT_TRUE(form);
    const auto children = ChildrenInZOrder(form);
    ASSERT_EQ(children.size(), 2u);
    HWND button = children[0], memo = children[1];

    PostMessageA(button, BM_CLICK, 0, 0); // posted: a sent one would wait for the box to close
    HWND box = program.WaitForWindow("cpuidview_failing_click");
    ASSERT_TRUE(box);
    EXPECT_EQ(ClassOf(box), "#32770");
    EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)), "Out of memory");
    EXPECT_FALSE(IsWindowEnabled(form));
    auto lines = SplitLines(TextOf(memo), "\r\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Memo1");
    for (int leaf = 1; leaf <= 3; ++leaf)
        EXPECT_EQ(lines[static_cast<std::size_t>(leaf)], Expected(leaf)) << "leaf " << leaf;

    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(form); }));
    SendMessageA(button, BM_CLICK, 0, 0);
    lines = SplitLines(TextOf(memo), "\r\n");
    ASSERT_EQ(lines.size(), 12u);
    ExpectLeafLines(lines, 4);
    PostMessageA(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST(WindowsExecutableTest, CarriesTheFormDescriptionAndTheIcon)
{
    HMODULE exe = LoadLibraryExA((BuildFolder() + "cpuidview.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(exe);
    HRSRC form = FindResourceA(exe, "TFORM1", MAKEINTRESOURCEA(10)); // RT_RCDATA
    ASSERT_TRUE(form);
    const auto* text = static_cast<const char*>(LockResource(LoadResource(exe, form)));
    EXPECT_EQ(std::string(text, 20), "object Form1: TForm1");
    EXPECT_TRUE(FindResourceA(exe, "MAINICON", MAKEINTRESOURCEA(14))); // RT_GROUP_ICON
    FreeLibrary(exe);
}

} // namespace
