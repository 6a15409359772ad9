// The built program as a user starts it, on a real X server.
#include "ChildProcess.h"
#include "GuiTest.h"
#include "XDriver.h"
#include "XScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// How many lines of text the message of an error box shows (the area above
// its OK button), read once the box is drawn. The box draws its background,
// its message and then its button, and its first drawing may reach the
// screen in parts: once the button's label is there over the background,
// so is the message.
int MessageLinesShown(const XDriver& x, unsigned long box)
{
    const auto size = x.Geometry(box);
    const XDriver::Rect okLabel{size.width / 2 - 30, size.height - 40, 60, 20};
    if (!x.AwaitSentinel([] {}, [&] { return x.TextLines(box, {4, 4, 1, 1}) == 0 && x.TextLines(box, okLabel) > 0; }))
        return -1; // never drawn
    return x.TextLines(box, {20, 16, size.width - 40, size.height - 70});
}
} // namespace

TEST(ProgramTest, EscapeLeavesItRunningAndClosingEndsItWithZero)
{
    XDriver x;
    ChildProcess program(CPUIDVIEW_PATH);
    auto window = x.WaitForWindow("Form1", 30s);
    ASSERT_TRUE(window);
    x.Focus(*window);
    x.Key("Escape");
    // Before a click the memo shows one line; Space on the button, handled
    // after Escape, brings more.
    ASSERT_TRUE(x.AwaitSentinel([&] { x.Key("space"); }, [&] { return x.TextLines(*window, Memo1TextArea()) > 1; }));
    EXPECT_TRUE(program.Running());
    EXPECT_TRUE(x.FindWindow("Form1"));

    x.RequestClose(*window);
    EXPECT_EQ(program.WaitForExit(10s), 0);
}

// The lines a click adds scroll the memo down to its last one, and that
// line shows whole, not cut at the memo's foot (where the memo's height is
// not a whole number of lines).
TEST(ProgramTest, TheLastLineAClickAddsShowsWhole)
{
    XDriver x;
    ChildProcess program(CPUIDVIEW_PATH);
    auto window = x.WaitForWindow("Form1", 30s);
    ASSERT_TRUE(window);
    x.Focus(*window);
    const XDriver::Rect memo = Memo1TextArea();
    std::vector<XDriver::Band> bands;
    // Read once two readings agree, so that no drawing is caught halfway.
    ASSERT_TRUE(x.AwaitSentinel([&] { x.Key("space"); },
                                [&] {
                                    auto now = x.TextBands(*window, memo);
                                    const bool settled = now.size() > 1 && now.size() == bands.size() &&
                                                         std::equal(now.begin(), now.end(), bands.begin(),
                                                                    [](const auto& a, const auto& b) {
                                                                        return a.top == b.top && a.height == b.height;
                                                                    });
                                    bands = std::move(now);
                                    return settled;
                                }));
    // A line of zeros has less ink above and below than one with 7 or F in
    // it: a whole line is as tall as the shortest line above, and its ink
    // ends before the foot of the memo, where a cut line's ink reaches.
    std::string seen;
    int shortest = memo.height;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        seen += std::to_string(bands[i].top) + "+" + std::to_string(bands[i].height) + " ";
        if (i + 1 < bands.size())
            shortest = std::min(shortest, bands[i].height);
    }
    const XDriver::Band last = bands.back();
    EXPECT_TRUE(last.height >= shortest && last.top + last.height < memo.height)
        << "the last line is cut: ink bands (top+height) " << seen << "in " << memo.height << " rows";
    x.RequestClose(*window);
    EXPECT_EQ(program.WaitForExit(10s), 0);
}

TEST(ProgramTest, TheWindowShowsTheProgramsIcon)
{
    XDriver x;
    ChildProcess program(CPUIDVIEW_PATH);
    auto window = x.WaitForWindow("Form1", 30s);
    ASSERT_TRUE(window);
    const auto icon = x.Icon(*window);
    ASSERT_EQ(icon.size(), 2u + 32u * 32u);
    EXPECT_EQ(icon[0], 32u);
    EXPECT_EQ(icon[1], 32u);
    auto pixel = [&](int px, int py) { return icon[2 + static_cast<std::size_t>(py * 32 + px)] & 0xFFFFFFFFu; };
    EXPECT_EQ(pixel(0, 0) >> 24, 0u);          // a transparent corner
    EXPECT_EQ(pixel(6, 6), 0xFFFFFFFFu);       // the white orientation dot
    EXPECT_EQ(pixel(4, 16), 0xFF000000u);      // the black edge of the package
    x.RequestClose(*window);
    EXPECT_EQ(program.WaitForExit(10s), 0);
}

// A start-up that fails: the one box says why (nothing of a thrown object
// that is not an Exception), no window comes, and the program ends with 0.
struct FailingStart {
    const char* path;
    const char* title; // the program's name
    bool saysWhy;
};
void PrintTo(const FailingStart& start, std::ostream* out)
{
    *out << start.title;
}

class StartUpFailureTest : public testing::TestWithParam<FailingStart> {};

TEST_P(StartUpFailureTest, IsShownOnceAndEndsWithZero)
{
    XDriver x;
    ChildProcess program(GetParam().path);
    auto box = x.WaitForWindow(GetParam().title, 30s);
    ASSERT_TRUE(box);
    EXPECT_FALSE(x.FindWindow("Form1"));
    const int lines = MessageLinesShown(x, *box);
    if (GetParam().saysWhy)
        EXPECT_GE(lines, 1);
    else
        EXPECT_EQ(lines, 0) << "text of the thrown object shown";
    x.Focus(*box);
    x.Key("Return");
    EXPECT_EQ(program.WaitForExit(10s), 0); // a second box would keep it running
    EXPECT_FALSE(x.FindWindow("Form1"));
}

INSTANTIATE_TEST_SUITE_P(Starts, StartUpFailureTest,
                         testing::Values(FailingStart{BROKEN_FORM_PROGRAM_PATH, "cpuidview_broken_form", true},
                                         FailingStart{FOREIGN_THROW_PROGRAM_PATH, "cpuidview_foreign_throw", false}),
                         [](const testing::TestParamInfo<FailingStart>& info) {
                             return std::string(info.param.title).substr(std::string("cpuidview_").size());
                         });

// The first click fails after three lines, as memory running out in the
// platform fails it: the box says so over the window, and once it is closed
// the window takes clicks as before.
TEST(ProgramTest, AClickThatFailsIsShownOverTheWindowWhichGoesOn)
{
    XDriver x;
    ChildProcess program(FAILING_CLICK_PROGRAM_PATH);
    auto window = x.WaitForWindow("Form1", 30s);
    ASSERT_TRUE(window);
    x.Focus(*window);
    x.Key("space");
    auto box = x.WaitForWindow("cpuidview_failing_click", 30s);
    ASSERT_TRUE(box);
    EXPECT_GE(MessageLinesShown(x, *box), 1);
    EXPECT_TRUE(x.FindWindow("Form1"));
    // "Memo1" and leaves 1 to 3, drawn as the box's loop draws what changed
    EXPECT_TRUE(x.AwaitSentinel([] {}, [&] { return x.TextLines(*window, Memo1TextArea()) == 4; }))
        << x.TextLines(*window, Memo1TextArea()) << " lines";
    x.Focus(*box);
    x.Key("Return");
    ASSERT_TRUE(x.AwaitSentinel(
        [&] {
            x.Focus(*window);
            x.Key("space");
        },
        [&] { return x.TextLines(*window, Memo1TextArea()) > 4; }));
    EXPECT_FALSE(x.FindWindow("cpuidview_failing_click"));
    x.RequestClose(*window);
    EXPECT_EQ(program.WaitForExit(10s), 0);
}

// An Enter that comes as soon as the start-up error box is on the screen.
// Stopping the program while the server maps the box puts the box's first
// expose, the Enter and so the box's closing into one batch of events.
struct EarlyEnter {
    const char* name;
    bool stoppedWhileMapped;
};
void PrintTo(const EarlyEnter& start, std::ostream* out)
{
    *out << start.name;
}

class EarlyEnterTest : public testing::TestWithParam<EarlyEnter> {};

TEST_P(EarlyEnterTest, TheBrokenFormsBoxClosedAtOnceEndsItWithZero)
{
    const bool stop = GetParam().stoppedWhileMapped;
    XDriver x;
    x.WatchMaps();
    ChildProcess program(BROKEN_FORM_PROGRAM_PATH);
    std::optional<unsigned long> box;
    while (!box) {
        ASSERT_TRUE(x.WaitForMap(30s)) << "no box came";
        if (stop)
            program.Stop();
        box = x.FindWindow("cpuidview_broken_form"); // the box has the program's name
        if (!box && stop)
            program.Continue(); // another window (a window manager's frame comes after its client)
    }
    x.Focus(*box);
    x.Key("Return");
    x.Sync(); // the server has queued the Enter behind the box's map and expose
    if (stop)
        program.Continue();
    EXPECT_EQ(program.WaitForExit(10s), 0) << "the program was left running";
}

INSTANTIATE_TEST_SUITE_P(Starts, EarlyEnterTest,
                         testing::Values(EarlyEnter{"EnterAtOnce", false}, EarlyEnter{"StoppedWhileMapped", true}),
                         [](const testing::TestParamInfo<EarlyEnter>& info) { return std::string(info.param.name); });

namespace {

struct BoxPlace {
    XDriver::Rect box;    // its frame, or the box itself where nobody frames it
    XDriver::Rect window; // the same of the window it is about
};

// The failing click's box, at the density Xft.dpi says, with the window it
// is about; closed again, and the program with it.
std::optional<BoxPlace> FailingClicksBoxAt(int dpi)
{
    RootResources resources;
    resources.Set("Xft.dpi:\t" + std::to_string(dpi) + "\n");
    XDriver x;
    ChildProcess program(FAILING_CLICK_PROGRAM_PATH);
    const auto window = x.WaitForWindow("Form1", 30s);
    if (!window)
        return std::nullopt;
    x.Focus(*window);
    x.Key("space");
    const auto box = x.WaitForWindow("cpuidview_failing_click", 30s);
    if (!box)
        return std::nullopt;
    // A window manager may frame it a moment after it appears.
    XDriver::Rect frame = x.Frame(*box);
    x.AwaitSentinel([] {}, [&] {
        const auto now = x.Frame(*box);
        const bool settled = now.x == frame.x && now.y == frame.y && MessageLinesShown(x, *box) >= 1;
        frame = now;
        return settled;
    });
    const BoxPlace place{x.Frame(*box), x.Frame(*window)};
    x.Focus(*box);
    x.Key("Return");
    x.AwaitSentinel([] {}, [&] { return !x.FindWindow("cpuidview_failing_click"); });
    x.RequestClose(*window);
    program.WaitForExit(10s);
    return place;
}

} // namespace

// The box is laid out as the window is, for the screen's density: twice as
// large at 192 dpi as at 96; and it shows over the middle of the window,
// with a window manager and without one (where it would be at the
// screen's corner otherwise).
TEST(ProgramTest, TheErrorBoxIsScaledAsTheWindowIsAndCentredOnIt)
{
    const auto at96 = FailingClicksBoxAt(96);
    ASSERT_TRUE(at96);
    const auto at192 = FailingClicksBoxAt(192);
    ASSERT_TRUE(at192);
    for (const auto* place : {&*at96, &*at192}) {
        SCOPED_TRACE(place == &*at96 ? "96 dpi" : "192 dpi");
        const int boxX = place->box.x + place->box.width / 2, boxY = place->box.y + place->box.height / 2;
        const int windowX = place->window.x + place->window.width / 2;
        const int windowY = place->window.y + place->window.height / 2;
        // The frames of the two may differ by a border or a title bar.
        EXPECT_NEAR(boxX, windowX, 8) << "box at " << place->box.x << "," << place->box.y;
        EXPECT_NEAR(boxY, windowY, 16) << "box at " << place->box.x << "," << place->box.y;
    }
    // The frame a window manager adds stays as thick; the box inside it doubles.
    const int frameWidth = 2 * 8, frameHeight = 2 * 30;
    EXPECT_NEAR(at192->box.width, 2 * at96->box.width, frameWidth) << at96->box.width << " at 96 dpi";
    EXPECT_NEAR(at192->box.height, 2 * at96->box.height, frameHeight) << at96->box.height << " at 96 dpi";
    EXPECT_GT(at192->box.width, at96->box.width * 3 / 2);
}
