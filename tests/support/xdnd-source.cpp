// Another program that drags text onto a window and drops it there, as a
// user does from an editor or a browser: it owns the drag-and-drop
// selection, tells the window under a point that a drag has come in and
// where it is, drops once the window takes it, hands over the text (in
// pieces when it is large, as every owner must) and waits to hear that the
// drop is done.
//   xdnd-source [--unsized] FILE ROOT_X ROOT_Y [TYPE...]
// --unsized announces pieces without the total size, as xclip does.
// TYPEs are what it offers (default: text/plain;charset=utf-8 UTF8_STRING
// STRING text/plain). It prints one line for each step:
//   status ACCEPTED ACTION | served BYTES TYPE PIECES | finished ACCEPTED ACTION
// and exits 0 once the drop is finished, 2 if the window refused it, 3 if
// something did not come in time, 1 on an error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPiece = std::size_t{256} << 10; // larger texts go in pieces
constexpr int kVersion = 5;

Display* display;
Window self;
Atom Intern(const char* name) { return XInternAtom(display, name, False); }

std::string Name(Atom atom)
{
    if (atom == None)
        return "None";
    char* name = XGetAtomName(display, atom);
    std::string result = name ? name : "?";
    if (name)
        XFree(name);
    return result;
}

void Send(Window to, Atom message, long l0, long l1, long l2, long l3, long l4)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = message;
    event.xclient.format = 32;
    const long data[5] = {l0, l1, l2, l3, l4};
    std::copy(data, data + 5, event.xclient.data.l);
    XSendEvent(display, to, False, NoEventMask, &event);
    XFlush(display);
}

// The next event, or false once `deadline` has passed.
bool Next(XEvent& event, std::chrono::steady_clock::time_point deadline)
{
    while (!XPending(display)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
    XNextEvent(display, &event);
    return true;
}

// The deepest window at the point that says it takes drops, and its version.
std::pair<Window, int> AwareWindowAt(int x, int y)
{
    const Atom aware = Intern("XdndAware");
    const Window root = DefaultRootWindow(display);
    Window window = root;
    for (;;) {
        Window child = None;
        int cx = 0, cy = 0;
        if (!XTranslateCoordinates(display, root, window, x, y, &cx, &cy, &child) || child == None)
            return {None, 0};
        window = child;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
                Success &&
            data && count == 1) {
            const int version = static_cast<int>(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
            return {window, version};
        }
        if (data)
            XFree(data);
    }
}

struct Piecewise {
    Window requestor;
    Atom property, type;
    std::size_t sent = 0;
    int pieces = 0;
    bool ended = false;
};

} // namespace

int main(int argc, char** argv)
{
    const bool unsized = argc > 1 && std::string(argv[1]) == "--unsized";
    if (unsized) {
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: xdnd-source [--unsized] FILE ROOT_X ROOT_Y [TYPE...]\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int x = std::stoi(argv[2]), y = std::stoi(argv[3]);
    display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const Window root = DefaultRootWindow(display);
    self = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display, self, PropertyChangeMask);
    std::vector<Atom> types;
    for (int i = 4; i < argc; ++i)
        types.push_back(Intern(argv[i]));
    if (types.empty())
        types = {Intern("text/plain;charset=utf-8"), Intern("UTF8_STRING"), XA_STRING, Intern("text/plain")};
    const Atom selection = Intern("XdndSelection"), targetsAtom = Intern("TARGETS"), incr = Intern("INCR");
    const Atom enter = Intern("XdndEnter"), position = Intern("XdndPosition"), status = Intern("XdndStatus"),
               drop = Intern("XdndDrop"), finished = Intern("XdndFinished"), leave = Intern("XdndLeave"),
               copy = Intern("XdndActionCopy");
    XChangeProperty(display, self, Intern("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(types.data()), static_cast<int>(types.size()));

    // The server's time now, from the notice of a change of our own property.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    XEvent event{};
    while (Next(event, deadline) && event.type != PropertyNotify) {
    }
    if (event.type != PropertyNotify)
        return 3;
    const Time now = event.xproperty.time;
    XSetSelectionOwner(display, selection, self, now);
    if (XGetSelectionOwner(display, selection) != self)
        return 1;

    const auto [target, theirVersion] = AwareWindowAt(x, y);
    if (target == None) {
        std::printf("no window at %d,%d takes drops\n", x, y);
        return 1;
    }
    const int version = std::min(kVersion, theirVersion);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime); // the user's pointer is where the drag is
    auto type = [&](std::size_t i) { return i < types.size() ? static_cast<long>(types[i]) : 0L; };
    Send(target, enter, static_cast<long>(self), (static_cast<long>(version) << 24) | (types.size() > 3 ? 1 : 0),
         type(0), type(1), type(2));
    Send(target, position, static_cast<long>(self), 0, (static_cast<long>(x) << 16) | y, static_cast<long>(now),
         static_cast<long>(copy));
    for (;;) {
        if (!Next(event, deadline))
            return 3;
        if (event.type == ClientMessage && event.xclient.message_type == status)
            break;
    }
    const bool accepted = event.xclient.data.l[1] & 1;
    std::printf("status %d %s\n", accepted ? 1 : 0, Name(static_cast<Atom>(event.xclient.data.l[4])).c_str());
    std::fflush(stdout);
    if (!accepted) {
        Send(target, leave, static_cast<long>(self), 0, 0, 0, 0);
        return 2;
    }
    Send(target, drop, static_cast<long>(self), 0, static_cast<long>(now), 0, 0);

    std::map<Window, Piecewise> piecewise;
    const auto serving = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    for (;;) {
        if (!Next(event, serving))
            return 3;
        if (event.type == SelectionRequest && event.xselectionrequest.selection == selection) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.requestor = request.requestor;
            reply.selection = request.selection;
            reply.target = request.target;
            reply.time = request.time;
            reply.property = request.property != None ? request.property : request.target;
            if (request.target == targetsAtom) {
                std::vector<Atom> all = types;
                all.push_back(targetsAtom);
                XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(all.data()), static_cast<int>(all.size()));
            } else if (std::find(types.begin(), types.end(), request.target) != types.end()) {
                if (text.size() <= kPiece) {
                    XChangeProperty(display, request.requestor, reply.property, request.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
                    std::printf("served %zu %s 1\n", text.size(), Name(request.target).c_str());
                    std::fflush(stdout);
                } else {
                    XSelectInput(display, request.requestor, PropertyChangeMask);
                    const long size = static_cast<long>(text.size());
                    XChangeProperty(display, request.requestor, reply.property, incr, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&size), unsized ? 0 : 1);
                    piecewise[request.requestor] = Piecewise{request.requestor, reply.property, request.target};
                }
            } else {
                reply.property = None;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
            XFlush(display);
        } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
            // The receiver has taken what was there: the next piece, or an empty one at the end.
            const auto found = piecewise.find(event.xproperty.window);
            if (found == piecewise.end() || found->second.property != event.xproperty.atom)
                continue;
            Piecewise& transfer = found->second;
            if (transfer.ended) {
                std::printf("served %zu %s %d\n", transfer.sent, Name(transfer.type).c_str(), transfer.pieces);
                std::fflush(stdout);
                XSelectInput(display, transfer.requestor, NoEventMask);
                piecewise.erase(found);
                continue;
            }
            const std::size_t piece = std::min(kPiece, text.size() - transfer.sent);
            XChangeProperty(display, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data() + transfer.sent),
                            static_cast<int>(piece));
            transfer.sent += piece;
            if (piece == 0)
                transfer.ended = true;
            else
                ++transfer.pieces;
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
            std::printf("finished %ld %s\n", event.xclient.data.l[1] & 1,
                        Name(static_cast<Atom>(event.xclient.data.l[2])).c_str());
            return 0;
        } else if (event.type == SelectionClear) {
            std::printf("lost the selection\n");
            return 1;
        }
    }
}
