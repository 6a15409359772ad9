// The main window on screens of several densities: the description is laid
// out at 96 pixels per inch, the screen says how many it has.
#include "ChildProcess.h"
#include "MainWindowFixture.h"
#include "ToolkitLine.h"
#include "XScreen.h"
#include "classes/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

int Scaled(int length, int dpi)
{
    return (length * dpi + 48) / 96; // lengths here are positive
}

Box Scaled(const Box& b, int dpi)
{
    return {Scaled(b.left, dpi), Scaled(b.top, dpi), Scaled(b.width, dpi), Scaled(b.height, dpi)};
}

// The window keeps the description's place in the screen's pixels where it
// fits (it does on these screens); only its size follows the density.
Box ScaledWindow(const Box& b, int dpi)
{
    return {b.left, b.top, Scaled(b.width, dpi), Scaled(b.height, dpi)};
}

// A control's own frame and focus box: drawn in whole pixels by FLTK 1.3
// whatever the density; FLTK 1.4 scales them with everything else, which
// keeps their look at every density.
int FrameLength(int pixels, int dpi)
{
    return toolkit_line::kScalesItself ? Scaled(pixels, dpi) : pixels;
}

// FLTK 1.4 places and sizes a window in whole units of its own, so the
// outer frame may come a pixel off: half a unit at a factor such as 1.5, or
// around a window manager's frame an odd number of pixels thick at 2.
const int kPlacing = toolkit_line::kScalesItself ? 1 : 0;

void ExpectNear(const Box& actual, const Box& expected, int tolerance, const char* what)
{
    EXPECT_NEAR(actual.left, expected.left, tolerance) << what;
    EXPECT_NEAR(actual.top, expected.top, tolerance) << what;
    EXPECT_NEAR(actual.Right(), expected.Right(), tolerance) << what;
    EXPECT_NEAR(actual.Bottom(), expected.Bottom(), tolerance) << what;
}

// Each test opens the window itself, once the screen's density is set.
class DpiTest : public MainWindowFixture {
protected:
    void SetUp() override {}

    void Open()
    {
        ShowOnScreen(std::chrono::seconds(5));
        if (HasFatalFailure())
            return;
        PumpUntil([] { return false; }, std::chrono::milliseconds(150));
        x.Sync();
    }

    void Close()
    {
        CloseMainForm();
        PumpUntil([this] { return !x.FindWindow("Form1"); });
    }

    RootResources resources_;
};

// Ink of a caption: the height of its dark pixels inside `face`, which must
// keep clear of every edge of it, or the text runs past the control.
std::optional<Box> InkInside(const Snapshot& shot, const Box& face)
{
    const auto ink = shot.Bound(face, [&](int x, int y) { return shot.Dark(x, y); });
    if (!ink)
        return std::nullopt;
    EXPECT_GT(ink->left, face.left) << "the caption touches the left edge";
    EXPECT_GT(ink->top, face.top) << "the caption touches the top edge";
    EXPECT_LT(ink->Right(), face.Right()) << "the caption touches the right edge";
    EXPECT_LT(ink->Bottom(), face.Bottom()) << "the caption touches the bottom edge";
    return ink;
}

TEST_F(DpiTest, WindowControlsAndFontFollowXftDpi)
{
    std::optional<Box> buttonInkAt96, memoInkAt96;
    for (const int dpi : {96, 120, 144, 192}) {
        SCOPED_TRACE("Xft.dpi " + std::to_string(dpi));
        // As `xrdb -merge` leaves it, among other settings.
        resources_.Set("Xcursor.size:\t24\nXft.dpi:\t" + std::to_string(dpi) + "\nXft.antialias:\t1\n");
        Open();
        ASSERT_TRUE(Form1);
        EXPECT_EQ(Form1->ScreenDpi(), toolkit_line::FormDpiOn(dpi));

        const auto frame = x.Frame(window_); // the window itself when no window manager frames it
        const Box expectedFrame = ScaledWindow(DescribedBounds("Form1"), dpi);
        EXPECT_NEAR(frame.x, expectedFrame.left, kPlacing);
        EXPECT_NEAR(frame.y, expectedFrame.top, kPlacing);
        EXPECT_NEAR(frame.width, expectedFrame.width, kPlacing);
        EXPECT_NEAR(frame.height, expectedFrame.height, kPlacing);

        const Box button = Scaled(DescribedBounds("Button1"), dpi);
        const Box memo = Scaled(DescribedBounds("Memo1"), dpi);
        Snapshot shot(window_);
        ASSERT_TRUE(shot.Valid());
        // The memo's white face, inside its sunken frame.
        const auto white = shot.Bound(shot.Whole(), [&](int px, int py) { return shot.Rgb(px, py) == 0xFFFFFF; });
        ASSERT_TRUE(white);
        ExpectNear(*white, memo, FrameLength(3, dpi), "the memo's face");

        // Inside the raised frame and the dotted focus box within it.
        // FLTK 1.4 draws the focus box a unit further in, at fractions of a
        // pixel where the factor is one.
        const int inset = toolkit_line::kScalesItself ? Scaled(5, dpi) : 4;
        const Box buttonFace{button.left + inset, button.top + inset, button.width - 2 * inset,
                             button.height - 2 * inset};
        const auto buttonInk = InkInside(shot, buttonFace);
        ASSERT_TRUE(buttonInk) << "no caption on the button";
        // Nothing of the caption outside the button either.
        const Box left{0, 0, memo.left - 4, shot.Whole().height};
        const auto allInk = shot.Bound(left, [&](int px, int py) {
            return shot.Dark(px, py) && !(px >= button.left && px < button.Right() && py >= button.top &&
                                          py < button.Bottom());
        });
        EXPECT_FALSE(allInk) << "dark pixels outside the button at " << allInk->left << "," << allInk->top;
        const auto memoInk = InkInside(shot, *white);
        ASSERT_TRUE(memoInk) << "no text in the memo";

        if (dpi == 96) {
            buttonInkAt96 = buttonInk;
            memoInkAt96 = memoInk;
        } else {
            ASSERT_TRUE(buttonInkAt96 && memoInkAt96);
            // The font grows with the screen: the same text, as many times wider.
            const double scale = dpi / 96.0;
            EXPECT_NEAR(buttonInk->width, buttonInkAt96->width * scale, buttonInkAt96->width * scale * 0.15);
            EXPECT_NEAR(buttonInk->height, buttonInkAt96->height * scale, 2 + buttonInkAt96->height * scale * 0.2);
            EXPECT_NEAR(memoInk->width, memoInkAt96->width * scale, memoInkAt96->width * scale * 0.15);
        }

        // Clicks just past the scaled button do nothing; its far corner
        // (beyond the unscaled button's, above 96 dpi) clicks it.
        ClickAt(button.left - 3, button.top + button.height / 2);
        ClickAt(button.left + button.width / 2, button.Bottom() + 2);
        ClickAt(button.Right() - 3, button.Bottom() - 3);
        ASSERT_TRUE(WaitForLineCount(9));
        auto lines = Lines(*Form1->Memo1);
        EXPECT_EQ(lines[0], "Memo1");
        ExpectLeafLines(lines, 1);
        // The memo's far corner, past where it would be at 96 dpi.
        ClickAt(memo.Right() - FrameLength(6, dpi), memo.Bottom() - FrameLength(6, dpi));
        EXPECT_TRUE(PumpUntil([] { return Form1->Memo1->Focused(); }));
        Close();
    }
}

// Clicks made faster than the program takes them: all of them are waiting
// before it handles the first. Each press and release over the scaled
// button clicks it once, a click twice in the same place twice, and none
// just past any of its edges.
TEST_F(DpiTest, ClicksWaitingToBeHandledEachCountWhereTheyWereMade)
{
    for (const int dpi : {96, 144, 192}) {
        SCOPED_TRACE("Xft.dpi " + std::to_string(dpi));
        resources_.Set("Xft.dpi:\t" + std::to_string(dpi) + "\n");
        Open();
        ASSERT_TRUE(Form1);
        ASSERT_TRUE(Form1->Button1->Focused());
        const Box b = Scaled(DescribedBounds("Button1"), dpi);
        const int midX = b.left + b.width / 2, midY = b.top + b.height / 2;
        ClickAt(b.left - 3, midY);
        ClickAt(midX, b.Bottom() + 2);
        ClickAt(b.Right() - 3, b.Bottom() - 3);
        ClickAt(b.Right() + 2, midY);
        ClickAt(midX, b.top - 3);
        ClickAt(b.left - 3, b.top - 3);
        ClickAt(b.left + 2, b.top + 2);
        ClickAt(b.left + 2, b.top + 2);
        // The sentinel is Tab, which takes the focus on to the memo: no click
        // does that, and a click too many brings lines of its own.
        ASSERT_TRUE(AwaitSentinel([this] { x.Key("Tab"); }, [] { return Form1->Memo1->Focused(); }));
        EXPECT_EQ(Form1->Memo1->Lines->Count(), 1 + 3 * 8) << "clicks: " << (Form1->Memo1->Lines->Count() - 1) / 8.0;
        ExpectLeafLines(Lines(*Form1->Memo1), 1);
        Close();
    }
}

// Without Xft.dpi the screen's own size decides: CPUIDVIEW_PHYSICAL_DPI is
// the density that the virtual screen it runs on was made with comes to.
TEST_F(DpiTest, WithoutXftDpiTheScreensSizeDecides)
{
    const char* expected = std::getenv("CPUIDVIEW_PHYSICAL_DPI");
    ASSERT_TRUE(expected) << "run it through CTest";
    const int dpi = std::atoi(expected);
    resources_.Set("Xcursor.size:\t24\n");
    Open();
    ASSERT_TRUE(Form1);
    EXPECT_EQ(Form1->ScreenDpi(), toolkit_line::FormDpiOn(dpi));
    const auto frame = x.Frame(window_);
    const Box expectedFrame = ScaledWindow(DescribedBounds("Form1"), dpi);
    // FLTK 1.4 places in whole units of the density's factor: half a pixel off at 2.
    EXPECT_NEAR(frame.x, expectedFrame.left, kPlacing);
    EXPECT_EQ(frame.width, expectedFrame.width);
    EXPECT_EQ(frame.height, expectedFrame.height);
    const Box button = Scaled(DescribedBounds("Button1"), dpi);
    ClickAt(button.Right() - 3, button.Bottom() - 3);
    ASSERT_TRUE(WaitForLineCount(9));
    ExpectLeafLines(Lines(*Form1->Memo1), 1);
}

// The program started on a screen that is already dense: the toolkit and
// the form must not both scale it (FLTK 1.4 reads Xft.dpi itself when its
// display opens).
TEST_F(DpiTest, TheProgramStartedOnADenseScreenIsScaledOnce)
{
    using namespace std::chrono_literals;
    if (x.FindWindow("Form1"))
        Close(); // this process's own window, from a test before
    for (const int dpi : {144, 192}) {
        SCOPED_TRACE("Xft.dpi " + std::to_string(dpi));
        resources_.Set("Xft.dpi:\t" + std::to_string(dpi) + "\n");
        ChildProcess program(CPUIDVIEW_PATH);
        const auto window = x.WaitForWindow("Form1", 10s);
        ASSERT_TRUE(window);
        // The window manager may frame it a moment after it appears.
        const Box expected = Scaled(DescribedBounds("Form1"), dpi);
        PumpUntil([&] { return std::abs(x.Frame(*window).width - expected.width) <= kPlacing; }, 2s);
        const auto frame = x.Frame(*window);
        EXPECT_NEAR(frame.width, expected.width, kPlacing);
        EXPECT_NEAR(frame.height, expected.height, kPlacing);
        x.RequestClose(*window);
        EXPECT_EQ(program.WaitForExit(10s), 0);
    }
}

} // namespace
