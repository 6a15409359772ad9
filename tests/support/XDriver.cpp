/*
 * Sends input and window-manager requests to an X server over a connection of its own, and reads
 * back what the server holds about windows: titles, geometry, properties, pixels. Windows are
 * found by walking the server's tree, down from the root for a title and up from a client for its
 * frame. Calls that only flush return before the server or window manager has acted, so a caller
 * polls for the result; those that release a mouse button wait until the pointer can be grabbed.
 * WatchMaps has to run before WaitForMap, which reads the events it asks for. All drivers in the
 * process share one X error handler and the list of connections it silences.
 */
#include "XDriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
// Reads WM_NAME alone and gives its bytes as stored, with no conversion of encoding, so a title is
// matched byte for byte. A window without the property gives an empty string.
std::string Title(Display* display, Window window)
{
    XTextProperty property{};
    if (!XGetWMName(display, window, &property) || !property.value)
        return {};
    std::string title(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    return title;
}

// Goes depth first, each window before its children, and the first match wins when several windows
// share a title. It has to go below the root's children because a window manager may put the
// client inside a frame of its own.
std::optional<Window> Search(Display* display, Window window, const std::string& title)
{
    XWindowAttributes attributes{};
    // IsViewable also requires every ancestor to be mapped, so a window inside a hidden frame is
    // passed over even when it is mapped itself.
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        Title(display, window) == title)
        return window;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return std::nullopt;
    // Copied so that Xlib's list can be freed before the recursion, which may return from the
    // middle of the loop.
    std::vector<Window> list(children, children + count);
    if (children)
        XFree(children);
    for (Window child : list)
        if (auto found = Search(display, child, title))
            return found;
    return std::nullopt;
}

// A window manager that focuses on a click (openbox) holds the pointer
// frozen from each press until it lets the press through to the program;
// input sent meanwhile waits in the server, and it reaches the program at
// wherever the pointer is at the end, not where each click was made. Keys
// are not held back, so they overtake those clicks. The pointer can be
// grabbed again once nobody holds it: until then the clicks sent so far
// are not yet the program's. Grabbing the window the pointer is in sends
// nobody a crossing event.
void AwaitPointerLetGo(Display* display)
{
    // The server must have taken the input sent so far before the grab is tried; otherwise the
    // grab could succeed ahead of the clicks it is meant to wait for.
    XSync(display, False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        // Goes down from the root to the deepest window under the pointer, starting afresh on each
        // attempt because the windows there may have changed since.
        Window under = DefaultRootWindow(display);
        for (;;) {
            Window root = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned mask = 0;
            if (!XQueryPointer(display, under, &root, &child, &rootX, &rootY, &x, &y, &mask) || child == None)
                break;
            under = child;
        }
        // The event mask is 0 because the grab is only a probe: its result matters, not any
        // pointer events. Any result but GrabSuccess is tried again after a millisecond, until the
        // deadline.
        const int result =
            XGrabPointer(display, under, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (result == GrabSuccess) {
            // Given back at once, or this connection would itself keep the next clicks from the
            // program.
            XUngrabPointer(display, CurrentTime);
            break;
        }
        // Gives up silently after 30 seconds; the callers are not told that the pointer was still
        // held.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    XSync(display, False);
}
} // namespace

namespace {
// The handler that was in place before the first driver, kept because Xlib has just one handler
// for the whole process.
XErrorHandler previousHandler = nullptr;
std::vector<Display*> driverDisplays;

// A window the driver looks at may be destroyed at any moment by its owner
// or a window manager; that ends nothing. Errors on other connections (the
// toolkit's, in the same process) go where they went before.
int IgnoreVanishedWindows(Display* display, XErrorEvent* error)
{
    // Returning lets the failed call report its failure to its caller; Xlib's default handler
    // would end the process. This covers every protocol error on a driver's connection, not just
    // those about lost windows.
    if (std::find(driverDisplays.begin(), driverDisplays.end(), display) != driverDisplays.end())
        return 0;
    return previousHandler ? previousHandler(display, error) : 0;
}
} // namespace

XDriver::XDriver() : display_(XOpenDisplay(nullptr))
{
    if (!display_)
        throw std::runtime_error("cannot open the X display");
    const XErrorHandler previous = XSetErrorHandler(&IgnoreVanishedWindows);
    // A second driver finds this same handler already installed. Storing it as the previous one
    // would make it call itself without end for errors on other connections.
    if (previous != &IgnoreVanishedWindows)
        previousHandler = previous;
    driverDisplays.push_back(display_);
}

XDriver::~XDriver()
{
    driverDisplays.erase(std::find(driverDisplays.begin(), driverDisplays.end(), display_));
    XCloseDisplay(display_);
}

std::optional<unsigned long> XDriver::FindWindow(const std::string& title) const
{
    return Search(display_, DefaultRootWindow(display_), title);
}

// Looks once before it checks the time, so even a timeout of 0 finds a window that is already
// there.
std::optional<unsigned long> XDriver::WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto window = FindWindow(title))
            return window;
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

XDriver::Rect XDriver::Geometry(unsigned long window) const
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // own corner (0, 0) is translated to the root instead. Width and height leave out the window's
    // border.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

void XDriver::MoveAndClick(int rootX, int rootY) const
{
    // The last argument of the XTEST calls is a delay in milliseconds; CurrentTime is 0, so each
    // event happens at once.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    AwaitPointerLetGo(display_);
}

void XDriver::Focus(unsigned long window) const
{
    // The server refuses the focus to a window that is not viewable, and the error handler drops
    // that error, so the call then has no effect. If the window is unmapped later, the focus
    // reverts to whatever window the pointer is in.
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XFlush(display_);
}

void XDriver::Key(const std::string& keysym, unsigned modifiers) const
{
    // A keycode names a physical key and carries no shift state: "A" and "a" usually give the same
    // key, and a capital needs kShift. The lookup comes before any press, so a name that fails
    // throws with no modifier left down.
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym.c_str()));
    if (!code)
        throw std::runtime_error("no key for keysym " + keysym);
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    const KeyCode control = XKeysymToKeycode(display_, XK_Control_L);
    if (modifiers & kShift)
        XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    if (modifiers & kControl)
        XTestFakeKeyEvent(display_, control, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    // Modifiers are let go after the key and in reverse order, so that the key's press and release
    // both carry them.
    if (modifiers & kControl)
        XTestFakeKeyEvent(display_, control, False, CurrentTime);
    if (modifiers & kShift)
        XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    XFlush(display_);
}

void XDriver::RequestClose(unsigned long window) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. It is a
    // request only: the program decides whether to close.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

std::vector<unsigned long> XDriver::Icon(unsigned long window) const
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> icon;
    // The length is counted in 32-bit units, so up to 1,048,576 values are read; a 256 by 256
    // image takes 65,538 of them with its width and height. An icon property may hold several
    // images one after another, and they are returned as they stand.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_ICON", False), 0, 1 << 20, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success && data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data); // format 32 arrives as longs
        icon.assign(values, values + count);
    }
    // Xlib may hand over a buffer even when the type or format does not fit, so it is freed on its
    // own condition.
    if (data)
        XFree(data);
    return icon;
}

namespace {
KeyCode CodeOf(Display* display, const std::string& keysym)
{
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym.c_str()));
    if (!code)
        throw std::runtime_error("no key for keysym " + keysym);
    return code;
}
} // namespace

// The server keeps the key down until KeyUp is called with the same name, and repeats it meanwhile
// if auto-repeat is on.
void XDriver::KeyDown(const std::string& keysym) const
{
    XTestFakeKeyEvent(display_, CodeOf(display_, keysym), True, CurrentTime);
    XFlush(display_);
}

void XDriver::KeyUp(const std::string& keysym) const
{
    XTestFakeKeyEvent(display_, CodeOf(display_, keysym), False, CurrentTime);
    XFlush(display_);
}

void XDriver::MoveTo(int rootX, int rootY) const
{
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
    XFlush(display_);
}

void XDriver::ButtonDown(unsigned button) const
{
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XFlush(display_);
}

// If another button is still down, its grab keeps the pointer from being grabbed here, and the
// call lasts the full 30 seconds.
void XDriver::ButtonUp(unsigned button) const
{
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    AwaitPointerLetGo(display_);
}

// This is a setting of the whole server and outlives the connection, so a test that turns it off
// has to turn it on again.
void XDriver::SetAutoRepeat(bool on) const
{
    if (on)
        XAutoRepeatOn(display_);
    else
        XAutoRepeatOff(display_);
    XSync(display_, False);
}

std::pair<std::string, std::string> XDriver::ClassHint(unsigned long window) const
{
    XClassHint hint{};
    if (!XGetClassHint(display_, window, &hint))
        return {};
    std::pair<std::string, std::string> names(hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : "");
    XFree(hint.res_name);
    XFree(hint.res_class);
    return names;
}

void XDriver::Sync() const
{
    XSync(display_, False);
}

int XDriver::TextLines(unsigned long window, const Rect& area) const
{
    return static_cast<int>(TextBands(window, area).size());
}

// Scans the rows from the top and opens a band at the first row with a dark pixel after a row
// without one. With ink in rows 4 to 15 and 20 to 31 the result is {4, 12} and {20, 12}. One blank
// row is enough to end a band, so a lone "i" counts as two: its dot and its stem.
std::vector<XDriver::Band> XDriver::TextBands(unsigned long window, const Rect& area) const
{
    struct Destroy {
        void operator()(XImage* image) const { XDestroyImage(image); }
    };
    // The area must lie wholly inside the window. Otherwise the server refuses, the error is
    // dropped and the image is null, which gives no bands, the same as an area without text.
    const std::unique_ptr<XImage, Destroy> image(XGetImage(display_, window, area.x, area.y,
                                                           static_cast<unsigned>(area.width),
                                                           static_cast<unsigned>(area.height), AllPlanes, ZPixmap));
    std::vector<Band> bands;
    if (!image)
        return bands;
    // Takes pixels as 0xRRGGBB. All three channels must be below 128, so 0x7F7F7F is dark while a
    // pure blue, 0x0000FF, is not.
    auto dark = [](unsigned long pixel) {
        return ((pixel >> 16) & 0xFF) < 0x80 && ((pixel >> 8) & 0xFF) < 0x80 && (pixel & 0xFF) < 0x80;
    };
    bool inLine = false;
    for (int y = 0; y < area.height; ++y) {
        bool inked = false;
        for (int x = 0; x < area.width && !inked; ++x)
            inked = dark(XGetPixel(image.get(), x, y));
        if (inked && !inLine)
            bands.push_back({y, 0});
        if (inked)
            ++bands.back().height;
        inLine = inked;
    }
    return bands;
}

// The sentinel is sent once and never repeated; the timeout starts when `send` has returned, and
// `arrived` is asked at least once.
bool XDriver::AwaitSentinel(const std::function<void()>& send, const std::function<bool()>& arrived,
                            std::chrono::milliseconds timeout) const
{
    send();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!arrived()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void XDriver::WatchMaps() const
{
    // Replaces whatever this connection had selected on the root. The sync makes sure the server
    // has the selection before the caller goes on to start a program.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
}

// Events other than a map of a root's child are taken from the queue and thrown away. Under a
// window manager that adds frames, the window returned can be the frame rather than the program's
// own window.
std::optional<unsigned long> XDriver::WaitForMap(std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The queue has to be emptied before poll: events Xlib has already read from the socket
        // would not wake it. XPending also flushes requests still waiting to go out.
        while (XPending(display_)) {
            XEvent event{};
            XNextEvent(display_, &event);
            if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display_))
                return event.xmap.window;
        }
        // Worked out again on each round, since poll may wake for an event that is not the one
        // wanted.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()));
    }
}

namespace {
// Climbs until the parent is the root. A window without a frame is its own top level, and so is
// the root, which has no parent. If a query fails on the way, the last window reached is returned.
Window TopLevel(Display* display, Window window)
{
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return window;
        if (children)
            XFree(children);
        if (parent == root || !parent)
            return window;
        window = parent;
    }
}

// Gives the first 32-bit value of a property, or `fallback` when it is missing or has another
// type. Only one item is asked for, so `count` is 1 even for a longer property such as WM_STATE.
long CardinalProperty(Display* display, Window window, const char* name, Atom type, long fallback)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long value = fallback;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        value = *reinterpret_cast<const long*>(data);
    if (data)
        XFree(data);
    return value;
}

// Follows the convention for asking a window manager: the event is sent to the root, where the
// manager listens through the redirect mask, and its window field names the window concerned. With
// no manager running, nothing happens.
void SendToRoot(Display* display, Window window, const char* type, long a, long b = 0, long c = 0)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}
} // namespace

XDriver::Rect XDriver::Frame(unsigned long window) const
{
    XWindowAttributes frame{};
    XGetWindowAttributes(display_, TopLevel(display_, window), &frame);
    // The position is that of the border's outer corner, but width and height leave the border
    // out, so it is added on both sides: 400 wide with a border of 1 gives 402.
    return {frame.x, frame.y, frame.width + 2 * frame.border_width, frame.height + 2 * frame.border_width};
}

void XDriver::Iconify(unsigned long window) const
{
    XIconifyWindow(display_, window, DefaultScreen(display_));
    XFlush(display_);
}

// A window manager may intercept this and grant another place or size, so the outcome has to be
// read back with Geometry or Frame.
void XDriver::MoveResize(unsigned long window, const Rect& to) const
{
    XMoveResizeWindow(display_, window, to.x, to.y, static_cast<unsigned>(to.width), static_cast<unsigned>(to.height));
    XFlush(display_);
}

void XDriver::Restore(unsigned long window) const
{
    // An iconic window goes back to the screen when it is mapped again.
    XMapRaised(display_, window);
    XFlush(display_);
}

XDriver::WmState XDriver::State(unsigned long window) const
{
    // WM_STATE is both the property's name and its type. The window manager writes it, so a window
    // that none has managed gives kUnknown.
    const Atom wmState = XInternAtom(display_, "WM_STATE", False);
    return static_cast<WmState>(CardinalProperty(display_, window, "WM_STATE", wmState, -1));
}

void XDriver::SwitchToDesktop(int desktop) const
{
    SendToRoot(display_, DefaultRootWindow(display_), "_NET_CURRENT_DESKTOP", desktop, CurrentTime);
}

void XDriver::SendToDesktop(unsigned long window, int desktop) const
{
    // The 2 is the source indication that the EWMH convention gives to pagers, meaning a direct
    // request of the user.
    SendToRoot(display_, window, "_NET_WM_DESKTOP", desktop, 2);
}

int XDriver::CurrentDesktop() const
{
    return static_cast<int>(CardinalProperty(display_, DefaultRootWindow(display_), "_NET_CURRENT_DESKTOP",
                                             XA_CARDINAL, -1));
}

// Desktops count from 0. A window shown on all desktops has 0xFFFFFFFF here, which becomes -1 as
// an int, the same as when the property is missing.
int XDriver::DesktopOf(unsigned long window) const
{
    return static_cast<int>(CardinalProperty(display_, window, "_NET_WM_DESKTOP", XA_CARDINAL, -1));
}

// False for a window that is gone or has an unmapped ancestor; one wholly covered by other windows
// still counts as viewable.
bool XDriver::Viewable(unsigned long window) const
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

std::vector<XDriver::Rect> XDriver::TitleButtons(unsigned long window) const
{
    // A button is a small square window of the frame above the client.
    const Rect client = Geometry(window);
    std::vector<Rect> buttons;
    std::vector<Window> pending{TopLevel(display_, window)};
    while (!pending.empty()) {
        const Window current = pending.back();
        pending.pop_back();
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, current, &root, &parent, &children, &count))
            continue;
        for (unsigned i = 0; i < count; ++i) {
            // The client is left out together with everything inside it, so none of the program's
            // own controls is taken for a title button.
            if (children[i] == window)
                continue;
            pending.push_back(children[i]);
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            const Rect at = Geometry(children[i]);
            // Both rectangles are in root coordinates, so depth in the frame does not matter. With
            // the client at y 100, a 16 by 16 window at y 80 ends at 96 and counts; at y 90 it
            // ends at 106 and does not.
            if (at.width == at.height && at.width >= 6 && at.width <= 40 && at.y + at.height <= client.y)
                buttons.push_back(at);
        }
        if (children)
            XFree(children);
    }
    // The walk finds windows in stacking order and by depth, which says nothing of their place on
    // the screen.
    std::sort(buttons.begin(), buttons.end(), [](const Rect& a, const Rect& b) { return a.x < b.x; });
    return buttons;
}

void XDriver::Drag(int fromX, int fromY, int toX, int toY) const
{
    const int screen = DefaultScreen(display_);
    XTestFakeMotionEvent(display_, screen, fromX, fromY, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
    for (int step = 1; step <= 10; ++step) {
        // Multiplying before dividing makes the tenth step land exactly on the target: from 0 to
        // 25 the steps are 2, 5, 7 and so on up to 25. The sync and pause spread the motion over
        // about a tenth of a second.
        XTestFakeMotionEvent(display_, screen, fromX + (toX - fromX) * step / 10, fromY + (toY - fromY) * step / 10,
                             CurrentTime);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    // The window manager lets go of the pointer a moment after the release;
    // a click before that would be its, not the program's.
    AwaitPointerLetGo(display_);
}

bool XDriver::Sizeable(unsigned long window) const
{
    XSizeHints hints{};
    long supplied = 0;
    // A window that sets no size hints puts no limit on its size.
    if (!XGetWMNormalHints(display_, window, &hints, &supplied))
        return true;
    const bool fixedWidth = (hints.flags & PMinSize) && (hints.flags & PMaxSize) && hints.min_width == hints.max_width;
    const bool fixedHeight =
        (hints.flags & PMinSize) && (hints.flags & PMaxSize) && hints.min_height == hints.max_height;
    // One fixed direction is enough for false: a minimum of 300 by 200 with a maximum of 300 by
    // 900 is not sizeable, though its height could change.
    return !fixedWidth && !fixedHeight;
}
