// Another program that owns an X selection and hands its text out slowly:
// always in pieces (the incremental transfer), whatever its size, with a
// pause before each piece, as a busy or remote program does.
//   slow-selection-owner [--primary] [--strict] PIECE_BYTES PAUSE_MS FILE
// It takes the clipboard (or the primary selection), prints "owner" once
// the X server knows it as the owner, "piece N" as it hands over piece N
// (from 1), "done" after the empty piece that ends the transfer, and then
// exits 0: it serves one paste. It answers TARGETS, hands the text over as
// UTF8_STRING to whatever kind of text is asked for, refuses the rest, and
// exits 0 too when another program takes the selection. 1 on an error.
// --strict: it takes the selection at a time of the X server's, as the
// conventions between clients ask, and refuses a request made for a time
// before that (printing "refused"), as careful owners do.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

Display* display;
Window self;

Atom Intern(const char* name)
{
    return XInternAtom(display, name, False);
}

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Answer(const XSelectionRequestEvent& request, Atom property)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

} // namespace

// A time of the X server's: that of a change to a property of our own.
Time ServerTime()
{
    XSelectInput(display, self, PropertyChangeMask);
    const Atom stamp = Intern("SLOW_SELECTION_OWNER_TIME");
    XChangeProperty(display, self, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, self, PropertyChangeMask, &event);
    return event.xproperty.time;
}

int main(int argc, char** argv)
{
    int first = 1;
    bool primary = false, strict = false;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::string(argv[first]) == "--primary")
            primary = true;
        else if (std::string(argv[first]) == "--strict")
            strict = true;
    }
    if (argc - first != 3) {
        std::fprintf(stderr, "usage: slow-selection-owner [--primary] [--strict] PIECE_BYTES PAUSE_MS FILE\n");
        return 1;
    }
    const std::size_t piece = std::strtoul(argv[first], nullptr, 10);
    const auto pause = std::chrono::milliseconds(std::strtol(argv[first + 1], nullptr, 10));
    std::ifstream in(argv[first + 2], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    display = XOpenDisplay(nullptr);
    if (!display || piece == 0) {
        std::fprintf(stderr, "slow-selection-owner: no display, or pieces of no size\n");
        return 1;
    }
    self = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = primary ? XA_PRIMARY : Intern("CLIPBOARD");
    const Atom targets = Intern("TARGETS"), utf8 = Intern("UTF8_STRING"), incr = Intern("INCR");
    const Atom texts[] = {utf8, XA_STRING, Intern("TEXT"), Intern("text/plain;charset=utf-8"), Intern("text/plain")};
    const Time owned = strict ? ServerTime() : CurrentTime;
    XSetSelectionOwner(display, selection, self, owned);
    if (XGetSelectionOwner(display, selection) != self) {
        std::fprintf(stderr, "slow-selection-owner: the selection was not given to it\n");
        return 1;
    }
    Say("owner");

    Window requestor = 0;
    Atom property = None;
    std::size_t sent = 0;
    int pieces = 0;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionClear)
            return 0;
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            const Atom into = request.property != None ? request.property : request.target;
            if (strict && request.time != CurrentTime && request.time < owned) {
                Answer(request, None);
                Say("refused");
                continue;
            }
            if (request.target == targets) {
                const Atom offered[] = {targets, utf8};
                XChangeProperty(display, request.requestor, into, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 2);
                Answer(request, into);
                continue;
            }
            bool isText = false;
            for (Atom kind : texts)
                isText = isText || request.target == kind;
            if (!isText || requestor) { // one paste at a time
                Answer(request, None);
                continue;
            }
            requestor = request.requestor;
            property = into;
            XSelectInput(display, requestor, PropertyChangeMask);
            const long size = static_cast<long>(text.size());
            XChangeProperty(display, requestor, property, incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            Answer(request, property);
            continue;
        }
        // The receiver deleted the property: it has taken what was there.
        if (event.type == PropertyNotify && event.xproperty.window == requestor &&
            event.xproperty.atom == property && event.xproperty.state == PropertyDelete) {
            std::this_thread::sleep_for(pause);
            const std::size_t size = std::min(piece, text.size() - sent);
            XChangeProperty(display, requestor, property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data() + sent), static_cast<int>(size));
            XFlush(display);
            sent += size;
            if (size == 0) {
                XSync(display, False);
                Say("done");
                return 0;
            }
            Say("piece " + std::to_string(++pieces));
        }
    }
}
