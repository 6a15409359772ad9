// What the memo's font fallback costs: the screen's text measured and drawn
// through the program's drawing (with the fallback) in the memo's face,
// for text in ASCII, which never needs another font, and for CJK text,
// which does. On FLTK 1.3 the same strings are also measured and drawn by
// the toolkit's own Xlib driver, the yardstick: ASCII should cost what it
// costs there. On FLTK 1.4, Pango does all of it; the figures are its own.
// Also the whole window redrawn with one long line in the memo.
#include "FormDescription.h"
#include "GuiTest.h"
#include "MemoWindow.h"
#include "Unit1.h"
#include "classes/Application.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#if CPUIDVIEW_FLTK_LINE == 13
#include <FL/Fl_Device.H>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Nanoseconds per call, the median of rounds of `calls` calls each.
double NanosecondsPerCall(int calls, const std::function<void()>& call, int rounds = 15)
{
    std::vector<double> perCall;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            call();
        XSync(fl_display, False); // drawing counts once the server has done it
        perCall.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls);
    }
    return Median(perCall);
}

std::string Repeated(const std::string& unit, std::size_t bytes)
{
    std::string text;
    while (text.size() + unit.size() <= bytes)
        text += unit;
    return text;
}

struct Case {
    const char* name;
    std::string text;
};

#if CPUIDVIEW_FLTK_LINE == 13
// The program's drawing, and the toolkit's own driver for the yardstick.
struct Drivers {
    Fl_Graphics_Driver* program = Fl_Display_Device::display_device()->driver();
    Fl_Xlib_Graphics_Driver toolkit;
    void Use(Fl_Graphics_Driver* driver)
    {
        Fl_Display_Device::display_device()->driver(driver);
        Fl_Display_Device::display_device()->set_current();
    }
};
#endif

// Nanoseconds per KiB of measuring and of drawing `text`, the median of
// rounds in which each driver takes its turn, so that both see the same load.
struct Figures {
    double width = 0;
    double draw = 0;
};

void Measure(const std::vector<Case>& cases, Fl_Font face, Fl_Fontsize size)
{
    Fl_Window* window = Fl::first_window();
#if CPUIDVIEW_FLTK_LINE == 13
    Drivers drivers;
#endif
    std::printf("%-28s %14s %14s", "text", "width ns/KiB", "draw ns/KiB");
#if CPUIDVIEW_FLTK_LINE == 13
    std::printf(" %14s %14s %8s %8s", "toolkit width", "toolkit draw", "width x", "draw x");
#endif
    std::printf("\n");
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.text.size());
        const int calls = std::max(1, 400'000 / std::max(n, 64));
        const double kib = n / 1024.0;
        auto round = [&] {
            window->make_current();
            fl_font(face, size);
            fl_color(FL_FOREGROUND_COLOR);
            Figures figures;
            figures.width = NanosecondsPerCall(calls, [&] { (void)fl_width(c.text.data(), n); }, 1) / kib;
            figures.draw = NanosecondsPerCall(calls, [&] { fl_draw(c.text.data(), n, 4, 200); }, 1) / kib;
            return figures;
        };
        constexpr int kRounds = 31;
        std::vector<double> programWidth, programDraw, toolkitWidth, toolkitDraw;
        for (int r = 0; r < kRounds; ++r) {
            const Figures program = round();
            programWidth.push_back(program.width);
            programDraw.push_back(program.draw);
#if CPUIDVIEW_FLTK_LINE == 13
            // The toolkit's driver draws a long string in one request, which the
            // X library cannot send past about 255,000 glyphs: short ones only.
            if (n <= 4096) {
                drivers.Use(&drivers.toolkit);
                const Figures toolkit = round();
                drivers.Use(drivers.program);
                toolkitWidth.push_back(toolkit.width);
                toolkitDraw.push_back(toolkit.draw);
            }
#endif
        }
        std::printf("%-28s %14.0f %14.0f", c.name, Median(programWidth), Median(programDraw));
        if (!toolkitWidth.empty())
            std::printf(" %14.0f %14.0f %8.3f %8.3f", Median(toolkitWidth), Median(toolkitDraw),
                        Median(programWidth) / Median(toolkitWidth), Median(programDraw) / Median(toolkitDraw));
        std::printf("\n");
    }
}

// Milliseconds for the whole window to be drawn again with `text` in the memo.
double RedrawMilliseconds(const std::string& text)
{
    Form1->Memo1->Lines->SetText(AnsiString(text));
    Application->ProcessMessages();
    Fl_Window* window = Fl::first_window();
    auto redraw = [&] {
        window->redraw();
        Fl::flush();
    };
    // As many redraws a round as take about 50 ms, at least one.
    const double once = NanosecondsPerCall(1, redraw, 1);
    const int calls = std::max(1, static_cast<int>(50e6 / std::max(once, 1.0)));
    return NanosecondsPerCall(calls, redraw, 5) / 1e6;
}

} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const XDriver x;
    if (!ShowMainWindow(x))
        return 1;
    // The memo's face as the form's description names it, at its size on a
    // 96-dpi screen; the toolkit keeps the name's pointer.
    const DescribedObject& form = DescribedInMainForm("Form1");
    static const std::string faceName = " " + form.String("Font.Name");
    const Fl_Font face = static_cast<Fl_Font>(FL_FREE_FONT + 64);
    Fl::set_font(face, faceName.c_str());
    const auto size = static_cast<Fl_Fontsize>(std::abs(form.Int("Font.Height")));
    const std::string ascii = TForm1::CpuidHex(1).str() + " ";
    const std::string cjk = "日本語の文字と中文字符";
    const std::string latin = "Grüße, café ";
    std::vector<Case> cases{
        {"ASCII, 64 bytes", Repeated(ascii, 64)},
        {"ASCII, 256 bytes", Repeated(ascii, 256)},
        {"ASCII, 4 KiB", Repeated(ascii, 4096)},
        {"Latin-1 in the font, 256 B", Repeated(latin, 256)},
        {"CJK, 256 bytes", Repeated(cjk, 256)},
        {"CJK, 4 KiB", Repeated(cjk, 4096)},
    };
#if CPUIDVIEW_FLTK_LINE == 13
    // The screen's driver measures and draws a long string in pieces; on
    // FLTK 1.4 only the memo's own styles keep Pango from shaping one whole.
    cases.push_back({"ASCII, 1 MiB", Repeated(ascii, 1 << 20)});
    cases.push_back({"CJK, 1 MiB", Repeated(cjk, 1 << 20)});
#endif
    std::printf("Measured and drawn in the memo's face (%s, %d px), medians of 31 rounds:\n", Fl::get_font(face), size);
    Measure(cases, face, size);
    std::printf("\nThe window drawn again, the memo holding one line (median of 5 rounds):\n");
    std::printf("  1 MiB of ASCII: %.3f ms\n", RedrawMilliseconds(Repeated(ascii, 1 << 20)));
    std::printf("  1 MiB of CJK:   %.3f ms\n", RedrawMilliseconds(Repeated(cjk, 1 << 20)));
    std::printf("  80 bytes of ASCII: %.3f ms\n", RedrawMilliseconds(Repeated(ascii, 80)));
    CloseMainWindow();
    return 0;
}
