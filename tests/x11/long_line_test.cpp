// One line of text far longer than the memo is wide: pasted from another
// program, or put there by the program, it arrives whole and the memo draws
// it wherever the caret takes the view, with the program's lines after it.
#include "MainWindowFixture.h"
#include "SampleText.h"
#include "SelectionOwner.h"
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
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct LongLine {
    std::size_t characters;
    const char* tail; // repeated to make the second half of the line
};

void PrintTo(const LongLine& line, std::ostream* out)
{
    *out << line.characters << " characters";
}

// `characters` characters with no line break: a run of Z, one space (where
// Ctrl+Right stops), then `tail` repeated.
std::string MakeLine(const LongLine& line)
{
    std::string text(line.characters / 2, 'Z');
    text += ' ';
    std::size_t count = text.size();
    for (const char* c = line.tail; count < line.characters; ++count) {
        do
            text += *c++;
        while ((static_cast<unsigned char>(*c) & 0xC0) == 0x80);
        if (!*c)
            c = line.tail;
    }
    return text;
}

class LongLineTest : public MainWindowFixture {
protected:
    // Types `key` (a character) where the caret is, at `at`, and waits for
    // it: the memo has drawn the view the keys before it chose by then, and
    // draws the line again with the character in it.
    void Mark(const std::string& key, std::string& expected, std::size_t at)
    {
        x.Key(key);
        expected.insert(at, key);
        ASSERT_TRUE(WaitForMemoLength(expected.size())) << "after " << key;
    }
};

class PastedLongLineTest : public LongLineTest, public testing::WithParamInterface<LongLine> {};

TEST_P(PastedLongLineTest, ArrivesWholeAndIsDrawnWithTheCaretAtItsStartMiddleAndEnd)
{
    const std::string line = MakeLine(GetParam());
    const SelectionOwner owner(line);
    CaretToTheEndOfTheMemo();
    x.Key("Return");
    x.Key("v", XDriver::kControl);
    std::string expected = "Memo1\n" + line + "\n"; // Text() ends every line with a break
    ASSERT_TRUE(WaitForMemoLength(expected.size())) << "length now " << MemoText().size();
    {
        const std::string text = MemoText();
        ASSERT_TRUE(text == expected) << FirstDifference(text, expected);
    }
    const std::size_t start = 6; // after "Memo1\n"
    // The caret at the end: the view scrolled as far right as the line goes.
    Mark("1", expected, start + line.size());
    // At the start: the view back at the left edge.
    x.Key("Home");
    Mark("0", expected, start);
    // After the first word, in the middle of the line.
    x.Key("Right", XDriver::kControl);
    Mark("2", expected, start + 1 + GetParam().characters / 2 + 1); // "0", the Z's (one byte each), the space
    x.Key("End");
    Mark("3", expected, start + line.size() + 3);
    x.Key("End", XDriver::kControl);
    ExpectAClickToFollow(expected, 120s);
}

// 600,000 characters of one byte each, as the user pasted them; five million
// with letters of two and three bytes.
INSTANTIATE_TEST_SUITE_P(Lengths, PastedLongLineTest,
                         testing::Values(LongLine{600'000, "Z"}, LongLine{5'000'000, "Z\xC3\xA9\xE2\x82\xAC"}),
                         [](const testing::TestParamInfo<LongLine>& info) {
                             return "Characters" + std::to_string(info.param.characters);
                         });

// A click where a line of a million characters ends, then the close a
// window manager sends: the memo finds the character under the mouse
// without freezing the window, so the close is obeyed, and the text is
// what it was. The limit is only there to fail a frozen window.
TEST_F(LongLineTest, AClickAtTheEndOfAMillionCharactersLeavesTheCloseObeyed)
{
    const std::string line = MakeLine({1'000'000, "Z\xC3\xA9"});
    Form1->Memo1->Lines->SetText(AnsiString(line));
    std::string expected = line + "\n";
    CaretToTheEndOfTheMemo();
    Mark("1", expected, line.size()); // the view at the line's end
    const Box memo = DescribedBounds("Memo1");
    ClickAt(memo.Right() - 12, memo.top + 8);
    x.RequestClose(window_);

    std::mutex lock;
    std::condition_variable changed;
    bool loopEnded = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(lock);
        if (!changed.wait_for(hold, 120s, [&] { return loopEnded; })) {
            std::fprintf(stderr, "the window froze: its close was not obeyed in two minutes\n");
            std::_Exit(1);
        }
    });
    Application->Run();
    {
        const std::lock_guard<std::mutex> hold(lock);
        loopEnded = true;
    }
    changed.notify_one();
    watchdog.join();
    const std::string text = MemoText();
    EXPECT_TRUE(text == expected) << FirstDifference(text, expected);
}

class PutLongLineTest : public LongLineTest, public testing::WithParamInterface<std::size_t> {};

// Wider than 32,767 pixels (about 4,000 characters), a line's width no
// longer fits in 16 bits: the view must still find its end and show it. The
// line ends in spaces, so there the Z's stop short of the caret.
TEST_P(PutLongLineTest, IsDrawnWithTheViewAtItsEnd)
{
    const std::string line = std::string(GetParam(), 'Z') + std::string(40, ' ');
    Form1->Memo1->Lines->SetText(AnsiString(line));
    std::string expected = line + "\n";
    CaretToTheEndOfTheMemo();
    Mark("1", expected, line.size());
    x.Key("BackSpace");
    expected.erase(line.size(), 1);
    ASSERT_TRUE(WaitForMemoLength(expected.size()));
    const Snapshot shot(window_);
    ASSERT_TRUE(shot.Valid());
    const Box memo = DescribedBounds("Memo1");
    // The first line, inside the frame, short of the caret.
    const Box row{memo.left + 6, memo.top + 4, memo.width - 24, 12};
    const auto text = shot.Bound(row, [&](int x, int y) { return shot.Dark(x, y); });
    ASSERT_TRUE(text) << "nothing drawn on the line";
    EXPECT_LT(text->Right(), row.Right() - 40) << "the Z's reach " << text->Right() << " of " << row.Right();
    x.Key("End", XDriver::kControl);
    ExpectAClickToFollow(expected, 120s);
}

// Below the size whose drawing used to end the program, and above it.
INSTANTIATE_TEST_SUITE_P(Lengths, PutLongLineTest, testing::Values(std::size_t{200'000}, std::size_t{600'000}),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return "Characters" + std::to_string(info.param);
                         });

// Handles the input sent so far and draws what it changed: once the server
// has taken the input (a round trip on the driver's connection), a round
// trip on the program's own brings in every event it made of it; what they
// changed is drawn as the loop next goes round.
void HandleInputSentSoFar(const XDriver& x)
{
    x.Sync();
    XSync(fl_display, False);
    Application->ProcessMessages();
    Application->ProcessMessages();
}

// The memo's text area, pixel by pixel, from its row `firstRow`.
std::vector<unsigned long> Pixels(unsigned long window, int firstRow = 0)
{
    const Snapshot shot(window);
    const XDriver::Rect area = Memo1TextArea();
    std::vector<unsigned long> pixels;
    for (int y = area.y + firstRow; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            pixels.push_back(shot.Valid() ? shot.Rgb(x, y) : 0);
    return pixels;
}

// What the user sees and gets from a line shown from its start: the memo
// with the caret there, with a selection across tabs (and with the keyboard
// gone to the button), and where clicks put the caret, found by typing there.
struct Seen {
    std::vector<unsigned long> atStart;
    std::vector<unsigned long> selected;
    std::vector<unsigned long> selectedUnfocused;
    std::vector<std::size_t> clicked; // the first click gives the memo the keyboard back
};

// A line well past the length from which the memo draws it and finds the
// place of a click itself (FLTK 1.3), and the same line cut short, which
// the toolkit's view draws: from the line's start, where both show the same
// characters (tabs, letters of two and three bytes), they look and answer
// alike.
TEST_F(LongLineTest, LooksAndAnswersFromItsStartAsTheSameLineCutShort)
{
    std::string head;
    while (head.size() < 600)
        head += "ab\tcd \t\tZ\xC3\xA9\xE2\x82\xAC wide WW and narrow il, ";
    const std::string shortLine = head + std::string(400, 'Z');
    const std::string longLine = head + std::string(100'000, 'Z');
    const Box memo = DescribedBounds("Memo1");
    // Every few pixels across letters and tabs, and further on.
    std::vector<int> clicks;
    for (int at = 3; at < 200; at += 5)
        clicks.push_back(memo.left + at);
    clicks.push_back(memo.left + memo.width / 2);
    clicks.push_back(memo.Right() - 20);
    auto see = [&](const std::string& line) {
        Seen seen;
        Form1->Memo1->Lines->SetText(AnsiString(line));
        std::string expected = line + "\n";
        EXPECT_TRUE(ClickIntoMemo1());
        x.Key("End", XDriver::kControl); // the view scrolled away, and back
        x.Key("Home", XDriver::kControl);
        HandleInputSentSoFar(x);
        seen.atStart = Pixels(window_);
        for (int i = 0; i < 9; ++i)
            x.Key("Right", XDriver::kShift);
        HandleInputSentSoFar(x);
        // FLTK 1.4's view leaves out the top row of the glyphs in the run
        // after a selection (whole or redrawn, the tops of "d" and "l"
        // there are white), which the memo's own drawing of a long line
        // keeps: the selection is compared from the row below.
        seen.selected = Pixels(window_, 1);
        x.Key("Tab"); // the keyboard to the button: the selection drawn as one without it
        HandleInputSentSoFar(x);
        seen.selectedUnfocused = Pixels(window_, 1);
        for (const int at : clicks) {
            ClickAt(at, memo.top + 8);
            x.Key("q"); // a letter the line does not have
            expected += 'q';
            EXPECT_TRUE(WaitForMemoLength(expected.size()));
            const std::size_t place = MemoText().find('q');
            seen.clicked.push_back(place);
            if (place == std::string::npos)
                break;
            x.Key("BackSpace");
            expected.pop_back();
            EXPECT_TRUE(WaitForMemoLength(expected.size()));
        }
        return seen;
    };
    const Seen cutShort = see(shortLine);
    const Seen whole = see(longLine);
    EXPECT_TRUE(whole.atStart == cutShort.atStart) << "the caret at the start drawn otherwise";
    EXPECT_TRUE(whole.selected == cutShort.selected) << "the selection drawn otherwise";
    EXPECT_TRUE(whole.selectedUnfocused == cutShort.selectedUnfocused)
        << "the selection drawn otherwise without the keyboard";
    EXPECT_NE(cutShort.selected, cutShort.selectedUnfocused) << "the keyboard's leaving not seen";
    EXPECT_EQ(whole.clicked, cutShort.clicked);
    EXPECT_NE(cutShort.atStart, cutShort.selected) << "the selection not seen";
}

// End then Home on a line of a million letters and spaces: the view back
// at the line's start as it was before, to the pixel (the sideways scroll
// worked out from the widths of the runs up to the caret).
TEST_F(LongLineTest, HomeAfterEndScrollsBackToTheLineStartExactly)
{
    std::string line;
    unsigned seed = 42;
    while (line.size() < 1'000'000) {
        seed = seed * 1103515245u + 12345u;
        const unsigned letter = (seed >> 16) % 27;
        line += letter == 26 ? ' ' : static_cast<char>('a' + letter);
    }
    Form1->Memo1->Lines->SetText(AnsiString(line));
    std::string expected = line + "\n";
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("Home", XDriver::kControl);
    HandleInputSentSoFar(x);
    const std::vector<unsigned long> before = Pixels(window_);
    x.Key("End");
    Mark("1", expected, line.size()); // the view at the line's end
    x.Key("Home");
    HandleInputSentSoFar(x);
    EXPECT_TRUE(Pixels(window_) == before) << "the view not back where it was";
    Mark("0", expected, 0); // and the caret at its start
}

// The program's lines after a long line the view shows, with the caret in
// it: the view goes down to the last of them, which the memo's own way of
// laying out a view with a long line in it leaves to the view.
TEST_F(LongLineTest, TheProgramsLinesAfterALongLineInViewBringTheViewDownToThem)
{
    const std::string line(100'000, 'Z');
    Form1->Memo1->Lines->SetText(AnsiString(line));
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("Home", XDriver::kControl);
    HandleInputSentSoFar(x);
    Fl_Text_Display* view = TextViewIn(Fl::first_window());
    ASSERT_NE(view, nullptr);
    int px = 0, py = 0;
    ASSERT_TRUE(view->position_to_xy(0, &px, &py)) << "the long line not in view to begin with";
    ExpectAClickToFollow(line + "\n");
    HandleInputSentSoFar(x);
    EXPECT_TRUE(view->position_to_xy(view->buffer()->length(), &px, &py)) << "the last line not in view";
    EXPECT_FALSE(view->position_to_xy(0, &px, &py)) << "the view still at the long line";
}


// What the view has selected now.
std::string SelectedText(Fl_Text_Display& view)
{
    char* text = view.buffer()->selection_text();
    std::string selected = text ? text : "";
    std::free(text);
    return selected;
}

// Where the view draws the line `line` (from 0), in the window: the middle
// of its row.
int RowMiddle(Fl_Text_Display& view, int line)
{
    Fl_Text_Buffer& text = *view.buffer();
    const int start = text.skip_lines(0, line);
    const int next = text.skip_lines(start, 1);
    int x = 0, top = 0, nextTop = 0;
    EXPECT_TRUE(view.position_to_xy(start, &x, &top)) << "line " << line << " not in view";
    EXPECT_TRUE(view.position_to_xy(next, &x, &nextTop)) << "line " << line + 1 << " not in view";
    return (top + nextTop) / 2;
}

struct DragRow {
    const char* name;
    int line; // of the text below
};

void PrintTo(const DragRow& row, std::ostream* out)
{
    *out << row.name;
}

class QuickDragTest : public LongLineTest, public testing::WithParamInterface<DragRow> {};

// A drag over a row with a line of a million characters in view, once with
// the memo keeping up with every move and once with the release sent right
// after the last move, before the memo has taken it (as a quick hand's
// release reaches a memo busy with the move before it): both select from
// the press to the release, and so the same text, longer than what the
// move before the last reached.
TEST_P(QuickDragTest, SelectsToWhereTheButtonIsLetGo)
{
    std::string longLine;
    char number[16];
    for (int i = 0; i < 125'000; ++i) {
        std::snprintf(number, sizeof number, "%07d,", i);
        longLine += number;
    }
    std::string shortLine;
    for (int i = 0; i < 12; ++i)
        shortLine += "short" + std::to_string(i) + " ";
    Form1->Memo1->Lines->SetText(AnsiString("Memo1\n" + shortLine + "\n" + longLine + "\nTAIL"));
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("Home", XDriver::kControl);
    HandleInputSentSoFar(x);
    Fl_Text_Display* view = TextViewIn(Fl::first_window());
    ASSERT_NE(view, nullptr);
    const auto at = x.Geometry(window_);
    const Box memo = DescribedBounds("Memo1");
    const int row = at.y + RowMiddle(*view, GetParam().line);
    const int away = at.y + RowMiddle(*view, 3);
    const int from = at.x + memo.left + 40, past = at.x + memo.left + 100, to = at.x + memo.left + 200;

    // Pressed, moved to `past`, the move taken; then moved on to `to`.
    auto dragToPastThenOn = [&] {
        x.MoveAndClick(at.x + memo.left + 20, away); // the selection dropped, away from the row
        HandleInputSentSoFar(x);
        x.MoveTo(from, row);
        x.ButtonDown();
        x.MoveTo(past, row);
        HandleInputSentSoFar(x);
        const std::string reached = SelectedText(*view);
        x.MoveTo(to, row);
        return reached;
    };
    const std::string reachedPast = dragToPastThenOn();
    HandleInputSentSoFar(x);
    x.ButtonUp();
    HandleInputSentSoFar(x);
    const std::string keptUp = SelectedText(*view);
    ASSERT_GT(keptUp.size(), reachedPast.size()) << "the move to " << to << " not seen: " << keptUp;

    dragToPastThenOn();
    x.ButtonUp();
    HandleInputSentSoFar(x);
    EXPECT_EQ(SelectedText(*view), keptUp);
}

// The row of the long line itself, and a short one above it.
INSTANTIATE_TEST_SUITE_P(Rows, QuickDragTest,
                         testing::Values(DragRow{"LongLine", 2}, DragRow{"ShortLineAboveIt", 1}),
                         [](const testing::TestParamInfo<DragRow>& info) { return std::string(info.param.name); });

} // namespace
