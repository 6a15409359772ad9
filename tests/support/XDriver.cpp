#include "XDriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

#include <memory>
#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
std::string Title(Display* display, Window window)
{
    XTextProperty property{};
    if (!XGetWMName(display, window, &property) || !property.value)
        return {};
    std::string title(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    return title;
}

std::optional<Window> Search(Display* display, Window window, const std::string& title)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        Title(display, window) == title)
        return window;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return std::nullopt;
    std::vector<Window> list(children, children + count);
    if (children)
        XFree(children);
    for (Window child : list)
        if (auto found = Search(display, child, title))
            return found;
    return std::nullopt;
}
} // namespace

namespace {
XErrorHandler previousHandler = nullptr;
std::vector<Display*> driverDisplays;

// A window the driver looks at may be destroyed at any moment by its owner
// or a window manager; that ends nothing. Errors on other connections (the
// toolkit's, in the same process) go where they went before.
int IgnoreVanishedWindows(Display* display, XErrorEvent* error)
{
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
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

void XDriver::MoveAndClick(int rootX, int rootY) const
{
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
}

void XDriver::Focus(unsigned long window) const
{
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XFlush(display_);
}

void XDriver::Key(const std::string& keysym, unsigned modifiers) const
{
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
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_ICON", False), 0, 1 << 20, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success && data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data); // format 32 arrives as longs
        icon.assign(values, values + count);
    }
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

void XDriver::ButtonUp(unsigned button) const
{
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XFlush(display_);
}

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
    struct Destroy {
        void operator()(XImage* image) const { XDestroyImage(image); }
    };
    const std::unique_ptr<XImage, Destroy> image(XGetImage(display_, window, area.x, area.y,
                                                           static_cast<unsigned>(area.width),
                                                           static_cast<unsigned>(area.height), AllPlanes, ZPixmap));
    if (!image)
        return 0;
    auto dark = [](unsigned long pixel) {
        return ((pixel >> 16) & 0xFF) < 0x80 && ((pixel >> 8) & 0xFF) < 0x80 && (pixel & 0xFF) < 0x80;
    };
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < area.height; ++y) {
        bool inked = false;
        for (int x = 0; x < area.width && !inked; ++x)
            inked = dark(XGetPixel(image.get(), x, y));
        if (inked && !inLine)
            ++lines;
        inLine = inked;
    }
    return lines;
}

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
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
}

std::optional<unsigned long> XDriver::WaitForMap(std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        while (XPending(display_)) {
            XEvent event{};
            XNextEvent(display_, &event);
            if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display_))
                return event.xmap.window;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()));
    }
}
