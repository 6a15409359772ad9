// Start-up: from exec to the window mapped on the screen, and the resident
// memory then, for cpuidview and for the least FLTK program with the same
// window, started in turn on the same private X server. With --with-bus the
// screen must have an accessibility bus (tests/accessibility/with-a11y-bus.sh),
// which cpuidview then joins before its window is shown. Without one it also
// times the question by which cpuidview finds that there is none.
#include "ChildProcess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
    double milliseconds;
    long residentKiB;
};

bool Titled(Display* display, Window window, const char* title)
{
    XTextProperty name{};
    if (!XGetWMName(display, window, &name) || !name.value)
        return false;
    const bool match = std::string(reinterpret_cast<char*>(name.value), name.nitems) == title;
    XFree(name.value);
    return match;
}

// Starts the program and waits for the X server to report its window mapped.
Sample StartOnce(Display* display, const char* path)
{
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    char* argv[] = {const_cast<char*>(path), nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) {
        std::perror(path);
        std::exit(1);
    }
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && Titled(display, event.xmap.window, "Form1"))
            break;
    }
    const auto mapped = std::chrono::steady_clock::now();
    const long rss = ResidentKiB(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return {std::chrono::duration<double, std::milli>(mapped - start).count(), rss};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    const int rounds = 30;
    std::vector<double> oursMs, minimalMs, oursKiB, minimalKiB;
    StartOnce(display, argv[1]); // warm the file cache for both
    StartOnce(display, argv[2]);
    for (int i = 0; i < rounds; ++i) {
        const Sample ours = StartOnce(display, argv[1]);
        const Sample minimal = StartOnce(display, argv[2]);
        oursMs.push_back(ours.milliseconds);
        minimalMs.push_back(minimal.milliseconds);
        oursKiB.push_back(static_cast<double>(ours.residentKiB));
        minimalKiB.push_back(static_cast<double>(minimal.residentKiB));
    }
    const double t = Median(oursMs), tm = Median(minimalMs), m = Median(oursKiB), mm = Median(minimalKiB);
    std::printf("program          exec to mapped (ms, median of %d)  resident then (KiB)\n", rounds);
    std::printf("cpuidview        %8.2f                          %8.0f\n", t, m);
    std::printf("minimal FLTK     %8.2f                          %8.0f\n", tm, mm);
    std::printf("start-up %s: time %.3f x, memory %.3f x the minimal program (goal: at most 1.1 each)\n",
                withBus ? "with an accessibility bus" : "without an accessibility bus", t / tm, m / mm);
    if (!withBus)
        std::printf("the check that finds no bus: %.1f us\n", BusCheckMicroseconds(display));
    XCloseDisplay(display);
    return 0;
}
