/*
 * Finds out how much room the window manager's decorations take around a window, in two ways.
 * Before a window is shown, a probe window that is never mapped is used to ask for the border
 * sizes; once one is shown, the window tree is polled until a frame appears around it. Both give
 * up at a deadline and return an empty optional, so callers need a fallback. WindowManagerRunning
 * opens the display itself, while the other functions use fl_display as it stands and need it
 * opened first.
 */
#include "Frame.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <thread>

namespace fltk_backend {
namespace {

using Clock = std::chrono::steady_clock;

Window Root()
{
    return RootWindow(fl_display, fl_screen);
}

// Looks for the atom in the list the window manager publishes on the root window. At most 4096
// entries are read, and a missing or malformed list counts as no support.
bool Supports(const char* name)
{
    const Atom wanted = XInternAtom(fl_display, name, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(fl_display, Root(), XInternAtom(fl_display, "_NET_SUPPORTED", False), 0, 4096, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data); // format 32 arrives as longs
        for (unsigned long i = 0; i < count && !found; ++i)
            found = atoms[i] == wanted;
    }
    if (data)
        XFree(data);
    return found;
}

// Empty unless the property holds exactly four 32-bit values, which EWMH orders left, right, top,
// bottom; they are passed on in that order.
std::optional<FrameExtents> ReadExtents(Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<FrameExtents> extents;
    if (XGetWindowProperty(fl_display, window, XInternAtom(fl_display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 4) {
        const auto* v = reinterpret_cast<const long*>(data);
        extents = FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                               static_cast<int>(v[3])};
    }
    if (data)
        XFree(data);
    return extents;
}

struct PropertyMatch {
    Window window;
    Atom atom;
};

Bool IsPropertyChange(Display*, XEvent* event, XPointer arg)
{
    const auto* match = reinterpret_cast<const PropertyMatch*>(arg);
    // The atom has to match too: setting the size hints on the probe raises a PropertyNotify of
    // its own.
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
        if (XCheckIfEvent(fl_display, &event, &IsPropertyChange, reinterpret_cast<XPointer>(&match)))
            return true;
        // Recomputed on each pass, because poll also wakes for unrelated events that stay queued.
        // Less than a millisecond left truncates to 0 and ends the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(fl_display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}

// The window manager's own top-level window that holds `window`, or the
// window itself while nobody has taken it in.
Window TopLevelOf(Window window)
{
    // Climbs one parent at a time until the next one up is the root: for client, frame, root it
    // returns the frame. A failed query gives 0.
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(fl_display, window, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

} // namespace

// X lets just one client at a time select SubstructureRedirect on the root window, and window
// managers do so; finding it in the combined masks of all clients means one is running.
bool WindowManagerRunning()
{
    fl_open_display();
    XWindowAttributes root{};
    return XGetWindowAttributes(fl_display, Root(), &root) && (root.all_event_masks & SubstructureRedirectMask);
}

std::optional<FrameExtents> AskFrameExtents(std::chrono::milliseconds wait)
{
    if (!Supports("_NET_REQUEST_FRAME_EXTENTS"))
        return std::nullopt;
    // A stand-in that is never mapped, sizeable as the form is, so that the
    // answer counts the same borders and handles.
    XSetWindowAttributes attributes{};
    // Selected at creation, before the request goes out, so that the notice of the answer cannot
    // be missed.
    attributes.event_mask = PropertyChangeMask;
    const Window probe = XCreateWindow(fl_display, Root(), 0, 0, 100, 100, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWEventMask, &attributes);
    XSizeHints hints{};
    hints.flags = PMinSize;
    hints.min_width = hints.min_height = 1;
    XSetWMNormalHints(fl_display, probe, &hints);

    const Atom extentsAtom = XInternAtom(fl_display, "_NET_FRAME_EXTENTS", False);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(fl_display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(fl_display, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(fl_display);

    std::optional<FrameExtents> extents;
    if (WaitForPropertyChange(probe, extentsAtom, Clock::now() + wait))
        extents = ReadExtents(probe);
    XDestroyWindow(fl_display, probe);
    XFlush(fl_display);
    return extents;
}

bool SameBounds(const backend::Bounds& a, const backend::Bounds& b)
{
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// Polls about every millisecond, checking at least once even with a zero wait. With `unlike`
// given, a frame that still has those bounds is passed over, so the caller can wait for a change.
std::optional<backend::Bounds> WaitForFrame(unsigned long xid, std::chrono::milliseconds wait,
                                            const std::optional<backend::Bounds>& unlike)
{
    const auto deadline = Clock::now() + wait;
    for (;;) {
        XSync(fl_display, False);
        const Window top = TopLevelOf(xid);
        XWindowAttributes client{}, frame{};
        // Top equal to xid means no frame has been put around the window yet; the client must also
        // be viewable before the frame's geometry counts.
        if (top && top != xid && XGetWindowAttributes(fl_display, xid, &client) &&
            client.map_state == IsViewable && XGetWindowAttributes(fl_display, top, &frame)) {
            // X leaves the border out of width and height: 300 wide with a border of 2 gives 304.
            const backend::Bounds bounds{frame.x, frame.y, frame.width + 2 * frame.border_width,
                                         frame.height + 2 * frame.border_width};
            if (!unlike || !SameBounds(bounds, *unlike))
                return bounds;
        }
        if (Clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace fltk_backend
