// Implements: whether a window manager runs, the frame it says it will add
// (_NET_REQUEST_FRAME_EXTENTS) and the frame as it is once the window is
// shown. Does not: take any event from the toolkit's queue but the answer
// it waits for.

#include "Frame.h"

#include "Display.h"
#include "Property.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <thread>

namespace fltk_backend {
namespace {

using Clock = std::chrono::steady_clock;

using x11::Root;

// Reads the root window's list afresh on each call, so the answer follows a window manager that
// has started or been replaced since. At most 4096 atoms are read; one further down the list would
// count as absent.
bool Supports(Atom wanted)
{
    const auto supported = x11::ReadProperty(Root(), x11::InternedAtoms().netSupported, XA_ATOM,
                                             x11::AfterReading::Keep, 4096);
    // Longs() views the data as one long an item, which holds only for format 32; with 8 or 16 it
    // would run past the end of the buffer.
    if (!supported || supported->format != 32)
        return false;
    const auto atoms = supported->Longs();
    return std::find(atoms.begin(), atoms.end(), wanted) != atoms.end();
}

std::optional<FrameExtents> ReadExtents(Window window)
{
    const auto extents = x11::ReadProperty(window, x11::InternedAtoms().netFrameExtents, XA_CARDINAL,
                                           x11::AfterReading::Keep, 4);
    if (!extents || extents->format != 32 || extents->items != 4)
        return std::nullopt;
    const auto v = extents->Longs();
    // The items come as left, right, top, bottom, the order in which FrameExtents declares its
    // fields: 1, 1, 24, 5 gives top 24 and bottom 5.
    return FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                        static_cast<int>(v[3])};
}

struct PropertyMatch {
    Window window;
    Atom atom;
};

// Xlib calls this while it searches its queue, so it must make no Xlib calls itself. The state is
// not looked at: a deletion matches too, and ReadExtents then finds nothing.
Bool IsPropertyChange(Display*, XEvent* event, XPointer arg)
{
    const auto* match = reinterpret_cast<const PropertyMatch*>(arg);
    return event->type == PropertyNotify && event->xproperty.window == match->window &&
           event->xproperty.atom == match->atom;
}

// Waits for the property without taking any other event from the toolkit's
// queue: those stay for its own loop.
bool WaitForPropertyChange(Window window, Atom atom, Clock::time_point deadline)
{
    PropertyMatch match{window, atom};
    XEvent event;
    for (;;) {
        // Has to come before the poll: an event Xlib has already read into its queue no longer
        // makes the connection readable, and poll would sleep on past it.
        if (XCheckIfEvent(fl_display, &event, &IsPropertyChange, reinterpret_cast<XPointer>(&match)))
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(fl_display), POLLIN, 0};
        // Any traffic on the connection ends the poll, so its result is ignored and the loop looks
        // again with the time that remains. `left` is above zero here; a negative timeout would
        // wait forever.
        poll(&fd, 1, static_cast<int>(left));
    }
}

// The window manager's own top-level window that holds `window`, or the
// window itself while nobody has taken it in.
Window TopLevelOf(Window window)
{
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(fl_display, window, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        // For a client inside a frame inside the root, the first round moves up to the frame and
        // the second finds the root as its parent, so the frame is returned.
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

} // namespace

bool WindowManagerRunning()
{
    fl_open_display();
    XWindowAttributes root{};
    // The server lets only one client at a time select SubstructureRedirect on a window, so this
    // bit on the root means a window manager holds it.
    return XGetWindowAttributes(fl_display, Root(), &root) && (root.all_event_masks & SubstructureRedirectMask);
}

std::optional<FrameExtents> AskFrameExtents(std::chrono::milliseconds wait)
{
    const x11::Atoms& atoms = x11::InternedAtoms();
    if (!Supports(atoms.netRequestFrameExtents))
        return std::nullopt;
    // A stand-in that is never mapped, sizeable as the form is, so that the
    // answer counts the same borders and handles.
    XSetWindowAttributes attributes{};
    // Selected at creation, before the request goes out, so that the answer cannot arrive
    // unnoticed.
    attributes.event_mask = PropertyChangeMask;
    const Window probe = XCreateWindow(fl_display, Root(), 0, 0, 100, 100, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWEventMask, &attributes);
    XSizeHints hints{};
    hints.flags = PMinSize;
    hints.min_width = hints.min_height = 1;
    XSetWMNormalHints(fl_display, probe, &hints);

    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = atoms.netRequestFrameExtents;
    request.xclient.format = 32;
    XSendEvent(fl_display, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(fl_display);

    std::optional<FrameExtents> extents;
    if (WaitForPropertyChange(probe, atoms.netFrameExtents, Clock::now() + wait))
        extents = ReadExtents(probe);
    XDestroyWindow(fl_display, probe);
    XFlush(fl_display);
    return extents;
}

bool SameBounds(const backend::Bounds& a, const backend::Bounds& b)
{
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

std::optional<backend::Bounds> WaitForFrame(const Fl_Window& window, std::chrono::milliseconds wait,
                                            const std::optional<backend::Bounds>& unlike)
{
    const Window xid = fl_xid(&window);
    const auto deadline = Clock::now() + wait;
    for (;;) {
        XSync(fl_display, False);
        const Window top = TopLevelOf(xid);
        XWindowAttributes client{}, frame{};
        // A viewable client has all its ancestors mapped, so the frame is on the screen too. Where
        // no window manager reparents the window, `top` stays `xid` and the wait runs out.
        if (top && top != xid && XGetWindowAttributes(fl_display, xid, &client) &&
            client.map_state == IsViewable && XGetWindowAttributes(fl_display, top, &frame)) {
            // X gives the position of the border's outer corner but a size without the border: a
            // width of 300 with a border of 2 makes 304.
            const backend::Bounds bounds{frame.x, frame.y, frame.width + 2 * frame.border_width,
                                         frame.height + 2 * frame.border_width};
            if (!unlike || !SameBounds(bounds, *unlike))
                return bounds;
        }
        // Tested after the look at the window, so even a `wait` of zero checks once.
        if (Clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PlaceUnframed(const Fl_Window& window, int x, int y)
{
    // Only queued here: the move reaches the server with the next flush.
    XMoveWindow(fl_display, fl_xid(&window), x, y);
}

} // namespace fltk_backend
