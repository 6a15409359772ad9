// Button1 as a push button under a held key and a mouse that wanders off,
// with the server's auto-repeat on, as on a user's desktop.
#include "MainWindowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

class ButtonTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        x.SetAutoRepeat(true);
        ASSERT_TRUE(Form1->Button1->Focused());
    }

    static int Count() { return Form1->Memo1->Lines->Count(); }
    static void Pump(std::chrono::milliseconds time)
    {
        PumpUntil([] { return false; }, time);
    }

    // The sentinel is Tab, which moves the focus to the memo: no click can
    // do that, and a wrong click would bring lines of its own.
    void ExpectClicks(int clicks)
    {
        ASSERT_TRUE(Form1->Button1->Focused());
        ASSERT_TRUE(AwaitSentinel([this] { x.Key("Tab"); }, [] { return Form1->Memo1->Focused(); }));
        EXPECT_EQ(Count(), 1 + 8 * clicks) << "clicks: " << (Count() - 1) / 8;
        ExpectLeafLines(Lines(*Form1->Memo1), 1);
    }

    // The sentinel is a click on the memo, which takes the focus there: it
    // reaches the program after all the input before it, and no click of
    // the button can do what it does.
    void ExpectClicksBeforeAClickOnTheMemo(int clicks)
    {
        ASSERT_TRUE(Form1->Button1->Focused());
        ASSERT_TRUE(ClickIntoMemo1());
        EXPECT_EQ(Count(), 1 + 8 * clicks) << "clicks: " << (Count() - 1) / 8;
        ExpectLeafLines(Lines(*Form1->Memo1), 1);
    }

    // Root coordinates of a point of the window's client area.
    std::pair<int, int> At(std::pair<int, int> client) const
    {
        const auto frame = x.Geometry(window_);
        return {frame.x + client.first, frame.y + client.second};
    }
};

// Without this the tests below could not tell a repeating key from a still one.
TEST_F(ButtonTest, TheServerRepeatsAHeldKey)
{
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("End");
    x.KeyDown("a");
    Pump(1500ms);
    x.KeyUp("a");
    ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->Lines->Text().Length() > 20; }));
    EXPECT_EQ(Form1->Memo1->Lines->Text().str().substr(0, 7), "Memo1aa");
}

TEST_F(ButtonTest, HoldingSpaceClicksOnceWhenItIsReleased)
{
    x.KeyDown("space");
    Pump(1500ms);
    EXPECT_EQ(Count(), 1) << "clicked while Space was still down";
    x.KeyUp("space");
    ASSERT_TRUE(WaitForLineCount(9));
    ExpectClicks(1);
}

TEST_F(ButtonTest, HoldingEnterClicksOnceWhenItGoesDown)
{
    x.KeyDown("Return");
    ASSERT_TRUE(WaitForLineCount(9));
    Pump(1500ms);
    x.KeyUp("Return");
    ExpectClicks(1);
}

// As fast as a hand goes; a release and the next press in the same
// millisecond look like the server's repeat to the toolkit.
TEST_F(ButtonTest, QuickTapsEachClickOnce)
{
    for (const char* key : {"space", "space", "space", "Return", "Return", "Return"}) {
        x.Key(key);
        Pump(15ms);
    }
    ExpectClicks(6);
}

TEST_F(ButtonTest, SpaceReleasedAfterTheFocusLeftDoesNotClick)
{
    x.KeyDown("space");
    Pump(100ms);
    x.Key("Tab");
    ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->Focused(); }));
    x.KeyUp("space");
    x.Key("Tab", XDriver::kShift);
    ASSERT_TRUE(PumpUntil([] { return Form1->Button1->Focused(); }));
    ExpectClicks(0);
}

// A fast drag lets the toolkit read press, motion and release together, as
// it does whenever it is busy or a window manager held the pointer: the
// steps are paced for the window manager, but this thread does not handle
// events between them. A slow one lets the toolkit see each step alone.
// Points of the client area, from where the description puts Button1; they
// are worked out when a test runs, once the description can be read.
using Point = std::pair<int, int>;
using Spot = Point (*)();
Box Button1Box() { return DescribedBounds("Button1"); }
Point Middle() { return {Button1Box().MiddleX(), Button1Box().MiddleY()}; }
Point RightOfIt() { return {Button1Box().Right() + 30, Button1Box().MiddleY()}; }
Point JustPastItsRightEdge() { return {Button1Box().Right(), Button1Box().MiddleY()}; }
Point Below() { return {Button1Box().MiddleX(), Button1Box().Bottom() + 20}; }
Point LeftOfIt() { return {Button1Box().left - 20, Button1Box().MiddleY()}; }
Point ItsLastPixel() { return {Button1Box().Right() - 1, Button1Box().Bottom() - 1}; }
Point NearItsTopLeft() { return {Button1Box().left + 10, Button1Box().top + 5}; }
Point NearItsBottomRight() { return {Button1Box().Right() - 10, Button1Box().Bottom() - 5}; }
Point OnTheMemo() { return OnMemo1sFirstLine(); }

struct Drag {
    const char* name;
    Spot press, release;
    bool slow;
    unsigned button;
    bool clicks;
};

void PrintTo(const Drag& drag, std::ostream* out)
{
    *out << drag.name;
}

class ButtonDragTest : public ButtonTest, public testing::WithParamInterface<Drag> {};

TEST_P(ButtonDragTest, ClicksOnlyWhenTheLeftButtonIsPressedAndReleasedOverIt)
{
    const Drag& drag = GetParam();
    int clicks = 0;
    for (int trial = 0; trial < 3; ++trial) {
        const auto [px, py] = At(drag.press());
        const auto [rx, ry] = At(drag.release());
        const auto pause = [&] {
            if (drag.slow)
                Pump(30ms);
            else
                std::this_thread::sleep_for(20ms);
        };
        x.MoveTo(px, py);
        x.ButtonDown(drag.button);
        pause();
        x.MoveTo(rx, ry);
        pause();
        x.ButtonUp(drag.button);
        if (drag.clicks) {
            ++clicks;
            ASSERT_TRUE(WaitForLineCount(1 + 8 * clicks)) << "trial " << trial;
        }
    }
    x.MoveTo(At({0, 0}).first, At({0, 0}).second);
    x.Focus(window_);
    ASSERT_TRUE(PumpUntil([] { return Form1->Button1->Focused(); }));
    ExpectClicks(clicks);
}

INSTANTIATE_TEST_SUITE_P(
    Drags, ButtonDragTest,
    testing::Values(Drag{"OffToTheRight", Middle, RightOfIt, false, 1, false},
                    Drag{"OffBelow", Middle, Below, false, 1, false},
                    Drag{"OntoTheMemo", Middle, OnTheMemo, false, 1, false},
                    Drag{"JustPastTheRightEdge", Middle, JustPastItsRightEdge, false, 1, false},
                    Drag{"SlowlyOffToTheRight", Middle, RightOfIt, true, 1, false},
                    Drag{"StillOnTheButton", NearItsTopLeft, NearItsBottomRight, false, 1, true},
                    Drag{"OnItsLastPixel", Middle, ItsLastPixel, false, 1, true},
                    Drag{"FromOutsideOntoIt", LeftOfIt, Middle, false, 1, false},
                    Drag{"SlowlyFromOutsideOntoIt", LeftOfIt, Middle, true, 1, false},
                    Drag{"WithTheRightButton", Middle, Middle, false, 3, false},
                    Drag{"WithTheMiddleButton", Middle, Middle, false, 2, false}),
    [](const testing::TestParamInfo<Drag>& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, DraggedOffAndBackBeforeTheReleaseStillClicks)
{
    const auto [inX, inY] = At(Middle());
    const auto [outX, outY] = At({Button1Box().MiddleX(), Button1Box().Bottom() + 35});
    x.MoveTo(inX, inY);
    x.ButtonDown();
    x.MoveTo(outX, outY);
    Pump(50ms);
    x.MoveTo(inX, inY);
    x.ButtonUp();
    ASSERT_TRUE(WaitForLineCount(9));
    ExpectClicks(1);
}

// The mouse and Space on the same press of the button, in either order,
// Space tapped or held long enough to repeat: one press, one click.
struct MixedPress {
    const char* name;
    bool mouseFirst;
    std::chrono::milliseconds spaceHeld;
};

void PrintTo(const MixedPress& press, std::ostream* out)
{
    *out << press.name;
}

class ButtonMixedPressTest : public ButtonTest, public testing::WithParamInterface<MixedPress> {};

TEST_P(ButtonMixedPressTest, ClicksOnce)
{
    const MixedPress& press = GetParam();
    const auto [inX, inY] = At(Middle());
    x.MoveTo(inX, inY);
    if (press.mouseFirst) {
        x.ButtonDown();
        Pump(100ms);
        x.KeyDown("space");
        Pump(press.spaceHeld);
        x.KeyUp("space");
        Pump(100ms);
        x.ButtonUp();
    } else {
        x.KeyDown("space");
        Pump(100ms);
        x.ButtonDown();
        Pump(press.spaceHeld);
        x.ButtonUp();
        Pump(100ms);
        x.KeyUp("space");
    }
    ExpectClicksBeforeAClickOnTheMemo(1);
}

INSTANTIATE_TEST_SUITE_P(Presses, ButtonMixedPressTest,
                         testing::Values(MixedPress{"SpaceTappedWhileTheMouseHoldsIt", true, 50ms},
                                         MixedPress{"SpaceHeldWhileTheMouseHoldsIt", true, 1500ms},
                                         MixedPress{"MouseClickedWhileSpaceHoldsIt", false, 50ms},
                                         MixedPress{"MouseHeldWhileSpaceHoldsIt", false, 1500ms}),
                         [](const testing::TestParamInfo<MixedPress>& info) { return std::string(info.param.name); });

// Space held past the mouse's release is still the same press.
TEST_F(ButtonTest, SpaceLetGoAfterTheMouseStillClicksOnce)
{
    const auto [inX, inY] = At(Middle());
    x.MoveTo(inX, inY);
    x.ButtonDown();
    Pump(100ms);
    x.KeyDown("space");
    Pump(100ms);
    x.ButtonUp();
    Pump(1000ms);
    x.KeyUp("space");
    ExpectClicksBeforeAClickOnTheMemo(1);
}

} // namespace
