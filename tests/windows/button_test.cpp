// Button1 of the Windows program under a held key and a mouse that wanders
// off, through the messages Windows itself sends for them.
#include "MainWindowUnderTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The key messages' lParam: repeat count 1, the key's scan code, bit 30 set
// when the key was already down (a repeat), bit 31 set on the release.
constexpr LPARAM kFirstPress = 0x00000001;
constexpr LPARAM kRepeat = 0x40000001;
constexpr LPARAM kRelease = static_cast<LPARAM>(0xC0000001u);

LPARAM WithScanCode(LPARAM bits, WPARAM key)
{
    return bits | static_cast<LPARAM>(MapVirtualKeyA(static_cast<UINT>(key), 0 /* MAPVK_VK_TO_VSC */) << 16);
}

LPARAM At(int x, int y)
{
    return MAKELPARAM(x, y);
}

class WindowsButtonTest : public MainWindowUnderTest {
protected:
    int Lines() const { return static_cast<int>(MemoLines().size()); }

    void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        ASSERT_TRUE(PostMessageA(window, message, wParam, lParam));
    }

    // Posted messages are handled in the order they were posted, so once a
    // character posted last has reached the memo, everything before it has
    // been handled. No click types into the memo.
    void Sentinel(char c)
    {
        typed_ += c;
        Post(memo_, WM_CHAR, static_cast<WPARAM>(c), 1);
        for (int i = 0; i < 500 && TextOf(memo_).rfind(typed_ + "Memo1", 0) != 0; ++i)
            Sleep(10);
        ASSERT_EQ(TextOf(memo_).substr(0, typed_.size()), typed_);
    }

    void HoldKey(WPARAM key, int repeats)
    {
        Post(button_, WM_KEYDOWN, key, WithScanCode(kFirstPress, key));
        for (int i = 0; i < repeats; ++i)
            Post(button_, WM_KEYDOWN, key, WithScanCode(kRepeat, key));
    }

    std::string typed_;
};

TEST_F(WindowsButtonTest, HoldingSpaceClicksOnceWhenItIsReleased)
{
    HoldKey(VK_SPACE, 25);
    Sentinel('a');
    EXPECT_EQ(Lines(), 1) << "clicked while Space was still down";
    Post(button_, WM_KEYUP, VK_SPACE, WithScanCode(kRelease, VK_SPACE));
    Sentinel('b');
    EXPECT_EQ(Lines(), 9);
}

TEST_F(WindowsButtonTest, HoldingEnterClicksOnceWhenItGoesDown)
{
    HoldKey(VK_RETURN, 25);
    Post(button_, WM_KEYUP, VK_RETURN, WithScanCode(kRelease, VK_RETURN));
    Sentinel('a');
    EXPECT_EQ(Lines(), 9);
    HoldKey(VK_RETURN, 0); // the next press clicks again
    Post(button_, WM_KEYUP, VK_RETURN, WithScanCode(kRelease, VK_RETURN));
    Sentinel('b');
    EXPECT_EQ(Lines(), 17);
}

TEST_F(WindowsButtonTest, APressLetGoOffTheButtonDoesNotClick)
{
    RECT size{}; // in the button's own coordinates
    GetClientRect(button_, &size);
    const int midX = size.right / 2, midY = size.bottom / 2;
    for (LPARAM release : {At(midX + 60, midY), At(midX, midY + 40), At(size.right, midY), At(-5, midY)}) {
        Post(button_, WM_LBUTTONDOWN, MK_LBUTTON, At(midX, midY));
        Post(button_, WM_MOUSEMOVE, MK_LBUTTON, release);
        Post(button_, WM_LBUTTONUP, 0, release);
    }
    Sentinel('a');
    EXPECT_EQ(Lines(), 1);
    Post(button_, WM_LBUTTONDOWN, MK_LBUTTON, At(midX, midY));
    Post(button_, WM_LBUTTONUP, 0, At(size.right - 1, size.bottom - 1)); // its last pixel
    Sentinel('b');
    EXPECT_EQ(Lines(), 9);
}

} // namespace
