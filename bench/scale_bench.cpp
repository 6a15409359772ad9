// User actions at scale on a real window, driven by real X input and timed
// from the input sent until the window has redrawn: a click near the end of
// one long line, Home, End and a letter typed there, in lines of 1,000 to
// 1,000,000 characters; Ctrl+End, PageDown and a click with 1 to 800,000
// lines; the resident memory against the text held. Each figure beside the
// 1-line case and beside the least Xlib program doing the same
// (LeastXlibMemo). Prints figures; asserts nothing about them.
#include "ChildProcess.h"
#include "GuiTest.h"
#include "LeastXlibMemo.h"
#include "MemoWindow.h"
#include "Unit1.h"
#include "classes/Application.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGiveUp = std::chrono::seconds(20);
constexpr int kRounds = 9;

Fl_Text_Editor* FindEditor(Fl_Widget* widget)
{
    if (auto* editor = dynamic_cast<Fl_Text_Editor*>(widget))
        return editor;
    if (auto* group = widget->as_group())
        for (int i = 0; i < group->children(); ++i)
            if (auto* found = FindEditor(group->child(i)))
                return found;
    return nullptr;
}

// What the benchmark asks of either text box: where its caret is, how long
// its text is, where a row of its text shows on the screen, and how to run
// its event handling until something holds and it has redrawn.
struct Subject {
    std::function<std::size_t()> caret;
    std::function<std::size_t()> length;
    // Where a row of text shows, in root coordinates: `offset` pixels from
    // the right of the box, or from its left when negative.
    std::function<std::pair<int, int>(int row, int offset)> point;
    std::function<bool(const std::function<bool()>&, Clock::duration)> handleUntil;
};

Subject Program(Fl_Text_Editor& editor, const XDriver& x, unsigned long window)
{
    Subject s;
    s.caret = [&editor] { return static_cast<std::size_t>(editor.insert_position()); };
    s.length = [&editor] { return static_cast<std::size_t>(editor.buffer()->length()); };
    s.point = [&editor, &x, window](int row, int offset) {
        const XDriver::Rect at = x.Geometry(window);
        const int lineHeight = editor.textsize() + 3;
        const int column = offset < 0 ? editor.x() - offset : editor.x() + editor.w() - offset;
        return std::pair{at.x + column, at.y + editor.y() + 4 + lineHeight / 2 + row * lineHeight};
    };
    s.handleUntil = [](const std::function<bool()>& done, Clock::duration timeout) {
        const auto end = Clock::now() + timeout;
        while (!done()) {
            if (Clock::now() > end)
                return false;
            Fl::wait(0.0);
        }
        Fl::flush();
        XSync(fl_display, False);
        return true;
    };
    return s;
}

Subject Yardstick(LeastXlibMemo& memo, const XDriver& x)
{
    Subject s;
    s.caret = [&memo] { return memo.Caret(); };
    s.length = [&memo] { return memo.Text().size(); };
    s.point = [&memo, &x](int row, int offset) {
        const XDriver::Rect at = x.Geometry(memo.Window());
        return std::pair{at.x + (offset < 0 ? -offset : at.width - offset), at.y + 7 + row * 13};
    };
    s.handleUntil = [&memo](const std::function<bool()>& done, Clock::duration timeout) {
        const auto end = Clock::now() + timeout;
        for (memo.HandlePending(); !done(); memo.HandlePending())
            if (Clock::now() > end)
                return false;
        return true;
    };
    return s;
}

// Milliseconds from sending the input until the box has answered it and
// redrawn; nothing if it had not after kGiveUp.
std::optional<double> Time(const Subject& s, const std::function<void()>& send, const std::function<bool()>& done)
{
    const auto start = Clock::now();
    send();
    if (!s.handleUntil(done, kGiveUp))
        return std::nullopt;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sends untimed input and waits for it.
void Settle(const Subject& s, const std::function<void()>& send, const std::function<bool()>& done)
{
    send();
    if (!s.handleUntil(done, std::chrono::seconds(60)))
        std::fprintf(stderr, "(input not answered in a minute: caret %zu, length %zu)\n", s.caret(), s.length());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// An action timed over rounds; `prepare` puts things back between them.
struct Action {
    const char* name;
    std::function<void(int round)> prepare;
    std::function<void(int round)> send;
    std::function<bool(int round)> done;
};

std::optional<double> MedianOf(const Subject& s, const Action& a)
{
    std::vector<double> times;
    for (int round = -1; round < kRounds; ++round) { // one round to warm up
        a.prepare(round);
        const auto t = Time(s, [&] { a.send(round); }, [&] { return a.done(round); });
        if (!t)
            return std::nullopt;
        if (round >= 0)
            times.push_back(*t);
    }
    return Median(times);
}

std::string LongLine(std::size_t characters)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> letter(0, 26);
    std::string line(characters, ' ');
    for (char& c : line) {
        const int l = letter(random);
        c = l == 26 ? ' ' : static_cast<char>('a' + l);
    }
    return line;
}

std::vector<Action> LongLineActions(const Subject& s, const XDriver& x)
{
    auto toEnd = [&s, &x] { Settle(s, [&x] { x.Key("End"); }, [&s] { return s.caret() == s.length(); }); };
    return {
        {"click near the end", [toEnd](int round) { if (round < 0) toEnd(); },
         [&s, &x](int round) { auto [px, py] = s.point(0, round % 2 ? 40 : 90); x.MoveAndClick(px, py); },
         [&s, last = std::make_shared<std::size_t>(0)](int round) {
             // The two points alternate, so the caret moves every round.
             const std::size_t now = s.caret();
             if (round < 0 ? now == s.length() : now == *last)
                 return false;
             *last = now;
             return true;
         }},
        {"Home", [toEnd](int) { toEnd(); }, [&x](int) { x.Key("Home"); }, [&s](int) { return s.caret() == 0; }},
        {"End", [&s, &x](int) { Settle(s, [&x] { x.Key("Home"); }, [&s] { return s.caret() == 0; }); },
         [&x](int) { x.Key("End"); }, [&s](int) { return s.caret() == s.length(); }},
        {"a key at the end",
         [toEnd, &s, &x, length = std::make_shared<std::size_t>(0)](int) {
             toEnd();
             if (s.length() % 2) // the letter the round before taken back
                 Settle(s, [&x] { x.Key("BackSpace"); }, [&s] { return s.length() % 2 == 0; });
         },
         [&x](int) { x.Key("a"); }, [&s](int) { return s.length() % 2 == 1; }},
    };
}

std::vector<Action> ManyLinesActions(const Subject& s, const XDriver& x)
{
    auto toTop = [&s, &x] { Settle(s, [&x] { x.Key("Home", XDriver::kControl); }, [&s] { return s.caret() == 0; }); };
    return {
        {"Ctrl+End", [toTop](int) { toTop(); }, [&x](int) { x.Key("End", XDriver::kControl); },
         [&s](int) { return s.caret() == s.length(); }},
        {"PageDown", [toTop](int) { toTop(); }, [&x](int) { x.Key("Next"); }, [&s](int) { return s.caret() != 0; }},
        {"click", [](int) {},
         [&s, &x](int round) { auto [px, py] = s.point(0, round % 2 ? -30 : -100); x.MoveAndClick(px, py); },
         [&s, last = std::make_shared<std::size_t>(0)](int) {
             const std::size_t now = s.caret();
             if (now == *last)
                 return false;
             *last = now;
             return true;
         }},
    };
}

void Print(const char* what, std::size_t size, const std::optional<double>& ms, double base, double floor)
{
    if (!ms) {
        std::printf("%-20s %9zu  > %.0f s (given up)\n", what, size, std::chrono::duration<double>(kGiveUp).count());
        return;
    }
    std::printf("%-20s %9zu  %10.2f ms  %7.2fx 1-size  %7.2fx Xlib (%.2f ms)\n", what, size, *ms, *ms / base,
                *ms / floor, floor);
    std::fflush(stdout);
}

template <class Fill, class Actions>
void Measure(const char* heading, const std::vector<std::size_t>& sizes, Fill fill, Actions actions,
             const Subject& program, const Subject& floor, LeastXlibMemo& yardstick, Fl_Text_Editor& editor,
             const XDriver& x, unsigned long window)
{
    std::printf("\n%-20s %9s  %13s\n", "action", heading, "median");
    std::vector<double> base;
    for (std::size_t size : sizes) {
        const std::string text = fill(size);
        Form1->Memo1->Lines->SetText(AnsiString(text));
        Application->ProcessMessages();
        yardstick.SetText(text);
        const auto forProgram = actions(program, x);
        const auto forFloor = actions(floor, x);
        for (std::size_t i = 0; i < forProgram.size(); ++i) {
            x.Focus(window);
            Fl::focus(&editor);
            const auto ms = MedianOf(program, forProgram[i]);
            x.Focus(yardstick.Window());
            const auto floorMs = MedianOf(floor, forFloor[i]);
            if (base.size() <= i)
                base.push_back(ms.value_or(1));
            Print(forProgram[i].name, size, ms, base[i], floorMs.value_or(0));
        }
    }
}

std::string Lines(std::size_t count)
{
    const std::string line = TForm1::CpuidHex(1).str() + "\n";
    std::string text;
    text.reserve(line.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += line;
    text.pop_back(); // the last line without a break, as SetText keeps it
    return text;
}

// Resident memory as the page tables have it now: the kernel's running
// count (VmRSS) may lag by megabytes on a machine with many processors.
long ResidentKiBNow()
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        if (line.rfind("Rss:", 0) == 0)
            return std::stol(line.substr(4));
    return ResidentKiB();
}

// Resident memory grown while the memo holds `text`, against its size.
void MemoryFor(const char* what, const std::string& text, const std::function<void(const std::string&)>& hold,
               const std::function<void()>& release)
{
    release();
    malloc_trim(0);
    const long before = ResidentKiBNow();
    hold(text);
    // Drawn first: what the memo keeps for the text once it has shown it counts too.
    Fl::flush();
    XSync(fl_display, False);
    malloc_trim(0);
    const long after = ResidentKiBNow();
    const double textKiB = static_cast<double>(text.size()) / 1024.0;
    std::printf("%-44s %8.0f KiB of text  %8ld KiB more resident  %5.2fx the text\n", what, textKiB, after - before,
                static_cast<double>(after - before) / textKiB);
    release();
}

// What the yardstick holds for the same text, counted: its resident
// memory, in the benchmark's own process, moves with the memo's.
void FloorHolds(const char* what, const std::string& text, LeastXlibMemo& yardstick)
{
    yardstick.SetText(text);
    const double textKiB = static_cast<double>(text.size()) / 1024.0;
    const double heldKiB = static_cast<double>(yardstick.HeldBytes()) / 1024.0;
    std::printf("%-44s %8.0f KiB of text  %8.0f KiB held              %5.2fx the text\n", what, textKiB, heldKiB,
                heldKiB / textKiB);
    yardstick.SetText("");
}

// The memory figures, first of all: the memo's buffers (the text's and, on
// FLTK 1.4, the styles' of a text with a long line) keep what they grew to
// for the rest of its life, so a figure taken after the timed actions would
// find its text's room already there and count next to nothing for it. So
// they come first, in an order where no text finds room an earlier one left.
void MeasureMemory(LeastXlibMemo& yardstick)
{
    auto memoHolds = [](const std::string& text) {
        Form1->Memo1->Lines->SetText(AnsiString(text));
        Application->ProcessMessages();
    };
    auto memoEmpty = [] {
        Form1->Memo1->Lines->SetText(AnsiString(""));
        Application->ProcessMessages();
    };
    {
        const std::string text = Lines(800000);
        MemoryFor("the memo, 800,000 lines", text, memoHolds, memoEmpty);
        FloorHolds("the least Xlib program, 800,000 lines", text, yardstick);
    }
    {
        // The same lines as 100,000 clicks append them, one click at a time.
        const std::string text = Lines(800000);
        auto clicked = [](const std::string&) {
            ClickButton1(100000);
        };
        MemoryFor("the memo, 800,000 lines from 100,000 clicks", text, clicked, memoEmpty);
    }
    {
        // After the lines: on FLTK 1.4 the memo keeps styles for every text
        // after its first long line, which the lines above are not charged.
        const std::string text = LongLine(1000000);
        MemoryFor("the memo, one line of 1,000,000 characters", text, memoHolds, memoEmpty);
        FloorHolds("the least Xlib program, the same line", text, yardstick);
    }
    {
        // And what they cost once it has held one.
        const std::string text = Lines(800000);
        MemoryFor("the memo, 800,000 lines after that line", text, memoHolds, memoEmpty);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Large blocks mapped and given back when freed, so that resident memory
    // follows what is held.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    // A smaller largest line, to look at a toolkit that would take hours on the largest;
    // "long-lines-only" after it leaves out the many lines and the memory.
    const std::size_t longest = argc > 1 ? std::stoul(argv[1]) : 1000000;
    const bool longLinesOnly = argc > 2 && std::string(argv[2]) == "long-lines-only";
    XDriver x;
    if (!ShowMainWindow(x))
        return 1;
    const auto window = x.FindWindow("Form1");
    Fl_Text_Editor* editor = FindEditor(Fl::first_window());
    if (!window || !editor) {
        std::fprintf(stderr, "the memo was not found\n");
        return 1;
    }
    LeastXlibMemo yardstick(editor->w(), editor->h());
    if (!x.WaitForWindow("Least Xlib memo", std::chrono::seconds(5))) {
        std::fprintf(stderr, "the yardstick's window did not appear\n");
        return 1;
    }
    const Subject program = Program(*editor, x, *window);
    const Subject floor = Yardstick(yardstick, x);
    if (!longLinesOnly)
        MeasureMemory(yardstick);

    std::vector<std::size_t> lengths;
    for (std::size_t length : {1000, 10000, 100000, 1000000})
        if (length <= longest)
            lengths.push_back(length);
    Measure("characters", lengths, LongLine, LongLineActions, program, floor, yardstick,
            *editor, x, *window);
    if (longLinesOnly) {
        CloseMainWindow();
        return 0;
    }
    Measure("lines", {1, 10000, 100000, 800000}, Lines, ManyLinesActions, program, floor, yardstick, *editor, x,
            *window);

    CloseMainWindow();
    return 0;
}
