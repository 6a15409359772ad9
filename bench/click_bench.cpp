// The cost of one click (eight appends and the redraw they cause) on a real
// window, when the memo already holds 1 to 800,000 lines; and how the
// program's memory grows per 1,000 clicks against the text they add.
#include "ChildProcess.h"
#include "GuiTest.h"
#include "Unit1.h"
#include "XDriver.h"
#include "classes/Application.h"
#include "runtime/Units.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void FillMemo(int lines)
{
    const std::string line = TForm1::CpuidHex(1).str() + "\n";
    std::string text;
    text.reserve(line.size() * static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i)
        text += line;
    Form1->Memo1->Lines->SetText(AnsiString(std::move(text)));
    Application->ProcessMessages();
}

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
    PinToCurrentProcessor();
    InitializeUnits();
    Application->Initialize();
    Application->CreateForm<TForm1>(Form1);
    Form1->Show();
    XDriver x;
    if (!x.WaitForWindow("Form1", std::chrono::seconds(5))) {
        std::fprintf(stderr, "the window did not appear\n");
        return 1;
    }
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));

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
    delete Form1;
    FinalizeUnits();
    return 0;
}
