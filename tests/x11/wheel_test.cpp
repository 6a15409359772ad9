// The mouse wheel over the memo, sent as the X server sends it (buttons 4
// and 5 up and down, 6 and 7 left and right): the view scrolls three lines a
// notch, as Tk's text box does on the same screen (two notches down take its
// view from line 1 to line 7), with no scroll bars shown; the caret stays
// where it is, and scrolling up or down keeps the sideways scroll, as Tk's
// and Windows' edits keep it.
#include "MainWindowFixture.h"
#include "TextViewIn.h"
#include "XScreen.h"
#include "classes/Application.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr unsigned kWheelUp = 4, kWheelDown = 5, kWheelLeft = 6, kWheelRight = 7;

class WheelTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        view_ = TextViewIn(Fl::first_window());
        ASSERT_NE(view_, nullptr);
    }

    // Notches of the wheel with the pointer over the memo, then every event
    // they made handled and what they changed drawn: once the server has
    // let go of the buttons, a round trip on the program's own connection
    // brings in all it sent.
    void Wheel(unsigned button, int notches)
    {
        const auto at = x.Geometry(window_);
        const Box memo = DescribedBounds("Memo1");
        x.MoveTo(at.x + memo.MiddleX(), at.y + memo.MiddleY());
        for (int i = 0; i < notches; ++i) {
            x.ButtonDown(button);
            x.ButtonUp(button);
        }
        HandleInputSentSoFar();
    }

    void HandleInputSentSoFar()
    {
        x.Sync();
        XSync(fl_display, False);
        Application->ProcessMessages();
        Application->ProcessMessages();
    }

    // The memo's text area as it is drawn now, pixel by pixel.
    std::vector<unsigned long> Shown() const
    {
        const Snapshot shot(window_);
        const XDriver::Rect area = Memo1TextArea();
        std::vector<unsigned long> pixels;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
                pixels.push_back(shot.Valid() ? shot.Rgb(x, y) : 0);
        return pixels;
    }

    // Where each line starts in the text, the first line first.
    static std::vector<int> LineStarts()
    {
        const std::string text = MemoText();
        std::vector<int> starts{0};
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '\n')
                starts.push_back(static_cast<int>(i + 1));
        return starts;
    }

    // The number (from 0) of the first line the view shows, if it shows any.
    std::optional<int> TopLine() const
    {
        const std::vector<int> starts = LineStarts();
        for (std::size_t line = 0; line < starts.size(); ++line) {
            int px = 0, py = 0;
            if (view_->position_to_xy(starts[line], &px, &py))
                return static_cast<int>(line);
        }
        return std::nullopt;
    }

    bool LineInView(int line) const
    {
        int px = 0, py = 0;
        return view_->position_to_xy(LineStarts().at(static_cast<std::size_t>(line)), &px, &py) != 0;
    }

    // Where the top line's start is drawn across, in the window.
    int TopLineStartX() const
    {
        const std::optional<int> top = TopLine();
        int px = 0, py = 0;
        if (top)
            view_->position_to_xy(LineStarts()[static_cast<std::size_t>(*top)], &px, &py);
        return px;
    }

    // How far right the view is scrolled, in pixels, from where it showed
    // the lines from their starts when NotScrolled() was called.
    void NotScrolled() { unscrolledX_ = TopLineStartX(); }
    int SidewaysScroll() const { return unscrolledX_ - TopLineStartX(); }

    Fl_Text_Display* view_ = nullptr;
    int unscrolledX_ = 0;
};

// Short lines only, more than the memo shows: three clicks' worth.
TEST_F(WheelTest, ScrollsThreeLinesANotchUpAndDownLeavingTheCaret)
{
    for (int i = 0; i < 3; ++i)
        ClickButton1();
    ASSERT_TRUE(WaitForLineCount(25));
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("Home", XDriver::kControl);
    HandleInputSentSoFar();
    ASSERT_EQ(TopLine(), 0);
    NotScrolled();
    const int caret = view_->insert_position();
    const std::vector<unsigned long> atTheTop = Shown();

    Wheel(kWheelDown, 2);
    EXPECT_EQ(TopLine(), 6) << "two notches down";
    EXPECT_NE(Shown(), atTheTop) << "the view drawn as it was";
    Wheel(kWheelUp, 1);
    EXPECT_EQ(TopLine(), 3) << "one notch back up";
    Wheel(kWheelUp, 4);
    EXPECT_EQ(TopLine(), 0) << "up past the first line";
    EXPECT_TRUE(Shown() == atTheTop) << "not drawn as it was at the top";
    Wheel(kWheelDown, 20);
    EXPECT_TRUE(LineInView(24)) << "down past the last line: the last line not in view";
    EXPECT_GT(TopLine().value_or(0), 6) << "down past the last line";
    EXPECT_EQ(view_->insert_position(), caret) << "the caret moved";
    EXPECT_EQ(SidewaysScroll(), 0);
}

// A line of `length` characters with no line break: "0000,0001,..." cut there.
std::string FieldsLine(std::size_t length)
{
    std::string line;
    for (int i = 0; line.size() < length; ++i) {
        char field[16];
        std::snprintf(field, sizeof field, "%04d,", i % 10000);
        line += field;
    }
    line.resize(length);
    return line;
}

class LongLineWheelTest : public WheelTest, public testing::WithParamInterface<std::size_t> {};

// A line far wider than the memo among short ones, the view at its start:
// the sideways wheel takes the view right along it, no further than its
// end, and back.
TEST_P(LongLineWheelTest, SidewaysGoesAlongTheLineToItsEndAndBack)
{
    std::string text;
    for (int i = 0; i < 3; ++i)
        text += "short line " + std::to_string(i) + "\n";
    text += FieldsLine(GetParam());
    Form1->Memo1->Lines->SetText(AnsiString(text));
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("Home", XDriver::kControl);
    HandleInputSentSoFar();
    NotScrolled();
    const int caret = view_->insert_position();

    Wheel(kWheelRight, 3);
    const int right = SidewaysScroll();
    EXPECT_GT(right, 0) << "three notches right";
    Wheel(kWheelRight, 1);
    EXPECT_GT(SidewaysScroll(), right) << "a fourth notch right";
    if (GetParam() < 1000) {
        Wheel(kWheelRight, 200);
        const int atTheEnd = SidewaysScroll();
        Wheel(kWheelRight, 1);
        EXPECT_EQ(SidewaysScroll(), atTheEnd) << "right past the line's end";
        Wheel(kWheelLeft, 200);
    }
    Wheel(kWheelLeft, 10);
    EXPECT_EQ(SidewaysScroll(), 0) << "left past the line's start";
    EXPECT_EQ(TopLine(), 0) << "the view went up or down";
    EXPECT_EQ(view_->insert_position(), caret) << "the caret moved";
}

// Nine short lines, a long one and "TAIL", the caret at the long line's end,
// so that the view is scrolled right to it; the wheel up takes the long
// line out of view, down brings it back, and the view stays scrolled right
// as far throughout, the keyboard gone to Button1 and back meanwhile.
TEST_P(LongLineWheelTest, UpAndDownKeepTheSidewaysScroll)
{
    std::string text;
    for (int i = 0; i < 9; ++i)
        text += "short line " + std::to_string(i) + "\n";
    text += FieldsLine(GetParam()) + "\nTAIL";
    Form1->Memo1->Lines->SetText(AnsiString(text));
    ASSERT_TRUE(ClickIntoMemo1());
    HandleInputSentSoFar();
    NotScrolled();
    x.Key("End", XDriver::kControl);
    x.Key("Up");
    x.Key("End");
    HandleInputSentSoFar();
    ASSERT_TRUE(LineInView(9));
    const int scrolled = SidewaysScroll();
    ASSERT_GT(scrolled, 0) << "the view not scrolled to the long line's end";
    const std::optional<int> top = TopLine();
    ASSERT_TRUE(top);
    const int caret = view_->insert_position();
    const std::vector<unsigned long> before = Shown();

    Wheel(kWheelUp, 2);
    EXPECT_EQ(TopLine(), std::max(0, *top - 6)) << "two notches up";
    EXPECT_FALSE(LineInView(9)) << "the long line still in view";
    EXPECT_EQ(SidewaysScroll(), scrolled) << "after scrolling up";
    // The keyboard to Button1 and back, each redrawing the memo.
    x.Key("Tab");
    x.Key("Tab", XDriver::kShift);
    HandleInputSentSoFar();
    EXPECT_EQ(SidewaysScroll(), scrolled) << "after the keyboard went to Button1 and back";
    // The short lines in view end well left of where the view is scrolled to.
    EXPECT_EQ(x.TextLines(window_, Memo1TextArea()), 0) << "lines drawn from their start";
    Wheel(kWheelDown, 2);
    EXPECT_EQ(TopLine(), top) << "two notches back down";
    EXPECT_EQ(SidewaysScroll(), scrolled) << "after scrolling back down";
    EXPECT_TRUE(Shown() == before) << "not drawn as it was before the wheel";
    EXPECT_EQ(view_->insert_position(), caret) << "the caret moved";
    // And the memo goes on as before: typed at the caret, the view at it.
    x.Key("q");
    std::string expected = text.substr(0, static_cast<std::size_t>(caret)) + "q" +
                           text.substr(static_cast<std::size_t>(caret)) + "\n";
    ASSERT_TRUE(WaitForMemoLength(expected.size()));
    ExpectMemoText(expected);
}

// 200 characters, as the user pastes them, and a million, which the memo
// draws itself.
INSTANTIATE_TEST_SUITE_P(Lengths, LongLineWheelTest, testing::Values(std::size_t{200}, std::size_t{1'000'000}),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return "Characters" + std::to_string(info.param);
                         });

} // namespace
