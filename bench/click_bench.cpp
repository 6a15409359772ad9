// The cost of one click (eight appends and the redraw they cause) on a real
// window, when the memo already holds 1 to 800,000 lines; and how the
// program's memory grows per 1,000 clicks against the text they add.
#include "ChildProcess.h"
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

double MedianClickMicroseconds(int clicks)
{
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(clicks));
    for (int i = 0; i < clicks; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Form1->Button1->Click();
        Application->ProcessMessages(); // the redraw the appends caused
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + clicks / 2, times.end());
    return times[static_cast<std::size_t>(clicks / 2)];
}

} // namespace

int main()
{
    XDriver x;
    if (!ShowMainWindow(x))
        return 1;

    const int sizes[] = {1, 1000, 10000, 100000, 800000};
    double base = 0;
    std::printf("lines in memo  median click (us)  ratio to 1 line\n");
    for (int lines : sizes) {
        FillMemo(lines);
        MedianClickMicroseconds(20); // warm up
        const double us = MedianClickMicroseconds(400);
        if (lines == 1)
            base = us;
        std::printf("%13d  %17.1f  %15.3f\n", lines, us, us / base);
    }

    FillMemo(800000);
    MedianClickMicroseconds(20);
    const long before = ResidentKiB();
    const int clicks = 1000;
    for (int i = 0; i < clicks; ++i) {
        Form1->Button1->Click();
        Application->ProcessMessages();
    }
    const long after = ResidentKiB();
    const double textKiB = clicks * 8 * 33 / 1024.0;
    std::printf("memory per 1,000 clicks: %ld KiB resident for %.0f KiB of text (%.2f x)\n", after - before, textKiB,
                (after - before) / textKiB);
    std::printf("click at scale: 800,000 lines / 1 line = %.3f (goal: at most 1.5)\n",
                MedianClickMicroseconds(400) / base);
    CloseMainWindow();
    return 0;
}
