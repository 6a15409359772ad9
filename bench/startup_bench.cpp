// Start-up: from exec to the window mapped on the screen, and the resident
// memory then, for cpuidview and for the least FLTK program with the same
// window, started in turn on the same private X server. With --with-bus the
// screen must have an accessibility bus (tests/accessibility/with-a11y-bus.sh),
// which cpuidview then joins before its window is shown. Without one it also
// times the question by which cpuidview finds that there is none.
#include "StartupRounds.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>


#include <chrono>
#include <cstdio>
#include <string>

namespace {

bool Titled(Display* display, Window window, const char* title)
{
    XTextProperty name{};
    if (!XGetWMName(display, window, &name) || !name.value)
        return false;
    const bool match = std::string(reinterpret_cast<char*>(name.value), name.nitems) == title;
    XFree(name.value);
    return match;
}

// Waits for the X server to report a window titled Form1 mapped.
void WaitForMappedForm(Display* display)
{
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && Titled(display, event.xmap.window, "Form1"))
            return;
    }
}

// The program's own question: is an accessibility bus named on the root window?
bool BusNamed(Display* display)
{
    const Atom name = XInternAtom(display, "AT_SPI_BUS", True);
    if (name == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), name, 0, 0, False, AnyPropertyType,
                                          &type, &format, &items, &remaining, &data);
    if (data)
        XFree(data);
    return status == Success && type != None && remaining > 0;
}

double BusCheckMicroseconds(Display* display)
{
    const int checks = 1000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < checks; ++i)
        BusNamed(display);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / checks;
}

} // namespace

int main(int argc, char** argv)
{
    const bool withBus = argc == 4 && std::string(argv[3]) == "--with-bus";
    if (argc != 3 && !withBus) {
        std::fprintf(stderr, "usage: startup_bench CPUIDVIEW MINIMAL_PROGRAM [--with-bus]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    if (BusNamed(display) != withBus) {
        std::fprintf(stderr, withBus ? "no accessibility bus on this screen\n" : "this screen has an accessibility bus\n");
        return 1;
    }
    // Every window mapped on the screen is reported from now on.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    const StartupRatios ratios = CompareStartups(argv[1], argv[2], [display](int) {
        WaitForMappedForm(display);
    });
    std::printf("start-up %s: time %.3f x, memory %.3f x the minimal program (goal: at most 1.1 each)\n",
                withBus ? "with an accessibility bus" : "without an accessibility bus", ratios.time, ratios.memory);
    if (!withBus)
        std::printf("the check that finds no bus: %.1f us\n", BusCheckMicroseconds(display));
    XCloseDisplay(display);
    return 0;
}
