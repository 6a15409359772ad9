// The mouse wheel over the built program's memo beside a Tk text box on the
// same screen, each holding the same 25 short lines pasted in, six of them
// in view, scrolled to the top: two notches down bring the same line to the
// top of both. Which line is at the top is found as a user finds it, by a
// click at the left of the top line and a letter typed there, read back
// through the clipboard.
#include "ChildProcess.h"
#include "FormDescription.h"
#include "SelectionOwner.h"
#include "TkTextBox.h"
#include "XDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Selection = SelectionOwner::Selection;

constexpr unsigned kWheelDown = 5;

std::string TwentyFiveLines()
{
    std::string text;
    for (int line = 1; line <= 25; ++line)
        text += "line " + std::to_string(line) + (line < 25 ? "\n" : "");
    return text;
}

// The number (from 1) of the line that holds the marker, if one does.
std::optional<int> LineWith(const std::string& text, char marker)
{
    const auto at = text.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    int line = 1;
    for (std::size_t i = 0; i < at; ++i)
        line += text[i] == '\n';
    return line;
}

// How a window's text box is reached and read, relative to the window:
// where its top line starts, where the wheel goes, and the copy of it all.
struct TextBoxPlaces {
    int topLeftX, topLeftY, middleX, middleY;
};

// Pastes the lines over all the box holds, goes to the top, turns the wheel
// down two notches over the box, and marks the line then at the top.
std::optional<int> TopLineAfterTwoNotches(const XDriver& x, unsigned long window, const TextBoxPlaces& box,
                                          const std::function<void()>& copyAll)
{
    const auto at = x.Geometry(window);
    x.MoveAndClick(at.x + box.middleX, at.y + box.middleY);
    // Served to one paste: the clipboard is emptied below, before each
    // copy, and a paste not yet asked for would find nothing.
    SelectionOwner owner(TwentyFiveLines(), Selection::Clipboard, {}, 1);
    x.Key("a", XDriver::kControl);
    x.Key("v", XDriver::kControl);
    if (!owner.Served(30s)) {
        ADD_FAILURE() << "the paste never asked for the lines";
        return std::nullopt;
    }
    // Until the paste has arrived: the copy of all the box holds is the lines.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        std::this_thread::sleep_for(20ms);
        ClearSelection(Selection::Clipboard);
        copyAll();
        const auto copied = CopiedText(2s);
        if (copied && copied->rfind(TwentyFiveLines(), 0) == 0)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the paste never arrived; the box holds: " << copied.value_or("(no copy)");
            return std::nullopt;
        }
    }
    x.Key("Home", XDriver::kControl);
    x.MoveTo(at.x + box.middleX, at.y + box.middleY);
    for (int notch = 0; notch < 2; ++notch) {
        x.ButtonDown(kWheelDown);
        x.ButtonUp(kWheelDown);
    }
    x.MoveAndClick(at.x + box.topLeftX, at.y + box.topLeftY);
    x.Key("q");
    for (int attempt = 0; attempt < 100; ++attempt) {
        ClearSelection(Selection::Clipboard);
        copyAll();
        if (const auto copied = CopiedText(2s); copied && copied->find('q') != std::string::npos)
            return LineWith(*copied, 'q');
        std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "the marker never arrived";
    return std::nullopt;
}

TEST(WheelBesideTk, TwoNotchesDownBringTheSameLineToTheTop)
{
    XDriver x;
    std::optional<int> reference;
    {
        ChildProcess tk({"/usr/bin/python3", TK_TEXT_SCRIPT, "Tk reference"}, {});
        const std::optional<unsigned long> window = ReadyTkTextBox(x, "Tk reference");
        ASSERT_TRUE(window) << "no Tk window";
        reference = TopLineAfterTwoNotches(x, *window, {6, 8, 60, 40}, [&] { x.Key("F2"); });
    }
    ASSERT_TRUE(reference);
    EXPECT_GT(*reference, 1) << "Tk's box did not scroll";

    ChildProcess program({CPUIDVIEW_PATH}, {});
    const auto window = x.WaitForWindow("Form1", 30s);
    ASSERT_TRUE(window) << "no program window";
    x.Focus(*window);
    const Box memo = DescribedBounds("Memo1");
    const auto top = TopLineAfterTwoNotches(x, *window, {memo.left + 5, memo.top + 8, memo.MiddleX(), memo.MiddleY()},
                                            [&] {
                                                x.Key("a", XDriver::kControl);
                                                x.Key("c", XDriver::kControl);
                                            });
    ASSERT_TRUE(top);
    EXPECT_EQ(*top, *reference) << "the line at the top of the memo, and of Tk's box";
}

} // namespace
