// Reading the memo's lines one by one, as code that walks Lines does
// (`for (i = 0; i < Count(); ++i) Strings(i)`), on a real window with 1,000
// to 100,000 lines in it: the time per line should not grow with the number
// of lines. Also the first such walk after the user has typed at the top,
// and one click there, which have to find the lines again.
#include "GuiTest.h"
#include "MemoWindow.h"
#include "Unit1.h"
#include "classes/Application.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds per line of one walk over every line; the bytes read are
// summed so that nothing is left out. A walk that reads the whole text for
// each line would take an hour at 100,000 lines: past `budget` it stops, and
// the lines walked until then count.
double WalkNanosecondsPerLine(std::size_t& bytes, std::chrono::seconds budget = std::chrono::seconds(10))
{
    const auto start = Clock::now();
    TStrings& lines = *Form1->Memo1->Lines;
    int count = 0;
    for (int i = 0; i < lines.Count(); ++i, ++count) {
        bytes += static_cast<std::size_t>(lines.Strings(i).Length());
        if (i % 256 == 255 && Clock::now() - start > budget) {
            std::printf("(stopped after %d of %d lines)\n", i + 1, lines.Count());
            ++count;
            break;
        }
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return ns / std::max(1, count);
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    XDriver x;
    if (!ShowMainWindow(x))
        return 1;

    std::size_t bytes = 0;
    double base = 0;
    std::printf("lines in memo  walk per line (ns)  ratio to 1,000 lines\n");
    for (int lines : {1000, 10000, 100000}) {
        FillMemo(lines);
        std::vector<double> walks;
        for (int run = 0; run < 5; ++run)
            walks.push_back(WalkNanosecondsPerLine(bytes));
        const double ns = Median(walks);
        if (lines == 1000)
            base = ns;
        std::printf("%13d  %18.1f  %20.2f\n", lines, ns, ns / base);
        std::fflush(stdout);
    }

    // The user types one letter at the start of 100,000 lines; then the
    // first walk, and separately the first click, find the lines again.
    for (const char* what : {"walk", "click"}) {
        FillMemo(100000);
        WalkNanosecondsPerLine(bytes);
        Form1->Memo1->SetFocus();
        Application->ProcessMessages();
        x.Key("Home", XDriver::kControl);
        x.Key("x");
        // Asking the memo whether the letter is there would find the lines
        // again before they are timed, so it is asked afterwards.
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));
        const auto start = Clock::now();
        if (what[0] == 'w')
            WalkNanosecondsPerLine(bytes);
        else
            Form1->Button1->Click();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (Form1->Memo1->Lines->Strings(0).Length() != 33) {
            std::fprintf(stderr, "the typed letter had not arrived in time\n");
            return 1;
        }
        std::printf("first %s after typing at the top of 100,000 lines: %.2f ms\n", what, ms);
    }
    std::printf("(%zu bytes read)\n", bytes);
    CloseMainWindow();
    return 0;
}
