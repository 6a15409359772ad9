// The memo of the Windows program as a keyboard user meets it, under Wine:
// real key presses through the system's input queue.
#include "Keyboard.h"
#include "MainWindowUnderTest.h"
#include "TextLines.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The lines as the edit control shows them: one more after the last break,
// so a text that ends with a break shows an empty line after it.
std::vector<std::string> ShownLines(const std::string& text)
{
    // The added break closes the last line, so "Memo1" gives one line and "Memo1\r\n" gives two,
    // the second one empty.
    return SplitLines(text + "\r\n", "\r\n");
}

// Checks the form only: exactly 32 upper-case hexadecimal digits, eight for each of the four
// registers CPUID fills. An empty line, a lower-case digit or a user's letter on the line makes it
// false.
bool IsLeafLine(const std::string& line)
{
    return line.size() == 32 && line.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

std::string ClipboardText()
{
    // Stays empty both when the clipboard cannot be opened and when it holds no text, so a caller
    // can poll until something arrives.
    std::string text;
    if (!OpenClipboard(nullptr))
        return text;
    // The handle still belongs to the clipboard: it is locked, copied from and unlocked, but must
    // not be freed here.
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const auto* bytes = static_cast<const char*>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Run before Ctrl+C, so that text found on the clipboard afterwards comes from that key press and
// not from an earlier copy.
void EmptyTheClipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// Character offsets into the memo's text, with end just past the last selected character. Equal
// values mean a bare caret: {2, 2} in "Memo1" stands between "e" and "m".
struct Selection {
    DWORD start = 0, end = 0;
    bool operator==(const Selection&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints offsets
// instead of raw bytes.
void PrintTo(const Selection& s, std::ostream* out)
{
    *out << "(" << s.start << ", " << s.end << ")";
}

class MemoTest : public MainWindowUnderTest {
protected:
    void SetUp() override
    {
        MainWindowUnderTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the window handles are used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(BringToFront(form_));
        ASSERT_TRUE(WaitUntil([this] { return Focus() == button_; }));
    }

    std::string Text() const { return TextOf(memo_); }
    // Lines made by wrapping count too, so agreement with ShownLines also shows that no leaf line
    // was wrapped.
    int ControlLineCount() const { return static_cast<int>(SendMessageA(memo_, EM_GETLINECOUNT, 0, 0)); }
    Selection Selected() const
    {
        Selection s;
        // The memo lives in another process; the pointers still work because the system marshals
        // its own messages, those below WM_USER. The return value would hold only 16 bits of each
        // offset.
        SendMessageA(memo_, EM_GETSEL, reinterpret_cast<WPARAM>(&s.start), reinterpret_cast<LPARAM>(&s.end));
        return s;
    }

    // Tab from the button, as the user would get to the memo.
    void TabIntoTheMemo()
    {
        ASSERT_EQ(Focus(), button_);
        PressKey(VK_TAB);
        // The key goes through the input queue and is handled later by the program, so the focus
        // has to be polled for.
        ASSERT_TRUE(WaitUntil([this] { return Focus() == memo_; }));
    }

    void TabBackToTheButton()
    {
        PressKey(VK_TAB, {VK_SHIFT});
        ASSERT_TRUE(WaitUntil([this] { return Focus() == button_; }));
    }

};

TEST_F(MemoTest, TheControlShowsAsManyLinesAsTheMemoHolds)
{
    EXPECT_EQ(Text(), "Memo1");
    EXPECT_EQ(ControlLineCount(), 1);
    for (int clicks = 1; clicks <= 3; ++clicks) {
        Click();
        const auto lines = ShownLines(Text());
        // One line to start with and eight per click: 9, 17, then 25.
        EXPECT_EQ(ControlLineCount(), 1 + 8 * clicks);
        ASSERT_EQ(lines.size(), 1u + 8u * static_cast<unsigned>(clicks));
        EXPECT_TRUE(IsLeafLine(lines.back())) << lines.back();
    }
    // The newest line is in view.
    RECT client{};
    GetClientRect(memo_, &client);
    // Character offsets count from zero, so the last character is at size minus one. The answer
    // packs x in the low word and y in the high word.
    const auto last = SendMessageA(memo_, EM_POSFROMCHAR, static_cast<WPARAM>(Text().size() - 1), 0);
    // The cast to short keeps the sign: a line scrolled off above the top has a negative y, which
    // would otherwise read as a large positive number.
    const int y = static_cast<short>(HIWORD(last));
    EXPECT_GE(y, 0);
    EXPECT_LT(y, client.bottom);
}

TEST_F(MemoTest, CtrlEndLandsOnTheLastLine)
{
    Click();
    TabIntoTheMemo();
    PressKey(VK_END, {VK_CONTROL});
    // The caret behind the last character has the text's length as its offset, and nothing is
    // selected there.
    const auto length = static_cast<DWORD>(Text().size());
    ASSERT_TRUE(WaitUntil([&] { return Selected() == Selection{length, length}; })) << testing::PrintToString(Selected());
    EXPECT_EQ(SendMessageA(memo_, EM_LINEFROMCHAR, length, 0), 8); // the line of leaf 8
    TypeText("x");
    ASSERT_TRUE(WaitUntil([&] { return Text().size() == length + 1; }));
    const auto lines = ShownLines(Text());
    ASSERT_EQ(lines.size(), 9u);
    // The typed letter must follow the 32 digits directly, which shows that the caret stood at the
    // very end of leaf 8's line.
    EXPECT_TRUE(IsLeafLine(lines[8].substr(0, 32)));
    EXPECT_EQ(lines[8].substr(32), "x");
}

TEST_F(MemoTest, CtrlASelectsTheWholeTextAndItsCopyHasNoStrayBreak)
{
    Click(2);
    const std::string text = Text();
    TabIntoTheMemo();
    EmptyTheClipboard();
    PressKey('A', {VK_CONTROL});
    const auto length = static_cast<DWORD>(text.size());
    ASSERT_TRUE(WaitUntil([&] { return Selected() == Selection{0, length}; })) << testing::PrintToString(Selected());
    PressKey('C', {VK_CONTROL});
    ASSERT_TRUE(WaitUntil([] { return !ClipboardText().empty(); }));
    EXPECT_EQ(ClipboardText(), text);
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(Text(), text); // Ctrl+A typed nothing
}

TEST_F(MemoTest, TabbingInKeepsTheCaretWhereItWasAndSelectsNothing)
{
    Click(4); // 33 lines
    TabIntoTheMemo();
    EXPECT_EQ(Selected().start, Selected().end) << "Tab selected text";
    PressKey(VK_HOME, {VK_CONTROL});
    PressKey(VK_RIGHT);
    PressKey(VK_RIGHT);
    // Ctrl+Home and two steps right put the caret at offset 2, well away from the end, where an
    // append that moved it would be noticed.
    ASSERT_TRUE(WaitUntil([&] { return Selected() == Selection{2, 2}; })) << testing::PrintToString(Selected());
    TabBackToTheButton();

    Click(2); // the appends go in while the user is on the button
    TabIntoTheMemo();
    EXPECT_EQ(Selected(), (Selection{2, 2}));
    TypeText("x");
    // Typing at offset 2 turns "Memo1" into "Mexmo1"; this shows where input really lands, beyond
    // what the control reports as its selection.
    ASSERT_TRUE(WaitUntil([&] { return ShownLines(Text())[0] == "Mexmo1"; })) << Text().substr(0, 40);
    const auto lines = ShownLines(Text());
    ASSERT_EQ(lines.size(), 1u + 8u * 6u);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(IsLeafLine(lines[i])) << "line " << i << ": " << lines[i];
}

// What the user leaves at the end of the text, typed with real keys, and the
// lines they expect to be theirs after the next click.
struct TypedEnd {
    const char* name;
    std::function<void()> keys;
    std::string typedText;
    // One Enter leaves an empty last line that the click fills, so only "Memo1" is the user's and
    // 9 lines result. After two Enters one empty line stays theirs, which makes 10.
    std::vector<std::string> usersLines;
};

class AppendAfterTheUsersEnd : public MemoTest, public testing::WithParamInterface<TypedEnd> {};

TEST_P(AppendAfterTheUsersEnd, StartsALineOfItsOwnAndAddsNoEmptyOne)
{
    TabIntoTheMemo();
    PressKey(VK_END, {VK_CONTROL});
    GetParam().keys();
    // The exact text is awaited before leaving the memo, so the click appends to the finished
    // input.
    ASSERT_TRUE(WaitUntil([&] { return Text() == GetParam().typedText; })) << Text();
    TabBackToTheButton();

    Click();
    const auto lines = ShownLines(Text());
    const auto& users = GetParam().usersLines;
    // Fatal on a mismatch, because the loops below index both lists by these sizes.
    ASSERT_EQ(lines.size(), users.size() + 8) << Text();
    EXPECT_EQ(ControlLineCount(), static_cast<int>(users.size() + 8));
    for (std::size_t i = 0; i < users.size(); ++i)
        EXPECT_EQ(lines[i], users[i]);
    for (std::size_t i = users.size(); i < lines.size(); ++i)
        EXPECT_TRUE(IsLeafLine(lines[i])) << "line " << i << ": " << lines[i];
}

INSTANTIATE_TEST_SUITE_P(
    Ends, AppendAfterTheUsersEnd,
    testing::Values(TypedEnd{"Nothing", [] {}, "Memo1", {"Memo1"}},
                    TypedEnd{"Letters", [] { TypeText("ab"); }, "Memo1ab", {"Memo1ab"}},
                    TypedEnd{"OneEnter", [] { PressKey(VK_RETURN); }, "Memo1\r\n", {"Memo1"}},
                    TypedEnd{"TwoEnters", [] { PressKey(VK_RETURN); PressKey(VK_RETURN); }, "Memo1\r\n\r\n",
                             {"Memo1", ""}}),
    [](const testing::TestParamInfo<TypedEnd>& info) { return info.param.name; });

// An edit that has no room left for a click's next line (its limit set just
// short of it) refuses the append: the box says memory ran out, the lines
// that did go in are whole, with nothing of the refused one, and once there
// is room again the next click's lines follow them as lines of their own.
class MemoOutOfRoom : public MemoTest, public testing::WithParamInterface<int> {};

TEST_P(MemoOutOfRoom, TheRefusedLineIsReportedAndLeavesNoTrace)
{
    const int taken = GetParam(); // leaf lines with room for them
    const std::size_t line = 2 + 32; // a break and a leaf's line, in the edit's characters
    const std::size_t limit = Text().size() + static_cast<std::size_t>(taken) * line + line / 2;
    SendMessageA(memo_, EM_SETLIMITTEXT, static_cast<WPARAM>(limit), 0);

    PostMessageA(button_, BM_CLICK, 0, 0); // posted: a sent one would wait for the box to close
    HWND box = program_.WaitForWindow("cpuidview");
    ASSERT_TRUE(box);
    EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)), "Out of memory");
    auto lines = ShownLines(Text());
    ASSERT_EQ(lines.size(), 1u + static_cast<std::size_t>(taken)) << Text();
    EXPECT_EQ(lines[0], "Memo1");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(IsLeafLine(lines[i])) << "line " << i << ": " << lines[i];
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(form_); }));

    SendMessageA(memo_, EM_SETLIMITTEXT, 0, 0);
    Click();
    lines = ShownLines(Text());
    ASSERT_EQ(lines.size(), 1u + static_cast<std::size_t>(taken) + 8u) << Text();
    EXPECT_EQ(ControlLineCount(), static_cast<int>(lines.size()));
    EXPECT_EQ(lines[0], "Memo1");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(IsLeafLine(lines[i])) << "line " << i << ": " << lines[i];
}

INSTANTIATE_TEST_SUITE_P(Room, MemoOutOfRoom, testing::Values(0, 3),
                         [](const testing::TestParamInfo<int>& info) {
                             return "ForLines" + std::to_string(info.param);
                         });

} // namespace
