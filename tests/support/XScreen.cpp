/*
 * Sets the resource text on the root window and copies a window's pixels for inspection. Each
 * object has its own connection, open for as long as it lives. Pixels are fetched once, at
 * construction, so later drawing needs a new snapshot.
 */
#include "XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

RootResources::RootResources() : display_(XOpenDisplay(nullptr))
{
    if (!display_)
        throw std::runtime_error("cannot open the X display");
}

RootResources::~RootResources()
{
    Set(std::nullopt);
    XCloseDisplay(display_);
}

// No text deletes the property, while an empty text leaves an empty one. The sync puts the change
// in place before a program started next can look.
void RootResources::Set(const std::optional<std::string>& text)
{
    const Window root = DefaultRootWindow(display_);
    if (text)
        XChangeProperty(display_, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text->data()), static_cast<int>(text->size()));
    else
        XDeleteProperty(display_, root, XA_RESOURCE_MANAGER);
    XSync(display_, False);
}

Snapshot::Snapshot(unsigned long window) : display_(XOpenDisplay(nullptr))
{
    if (!display_)
        throw std::runtime_error("cannot open the X display");
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    image_ = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                       static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    width_ = attributes.width;
    height_ = attributes.height;
}

Snapshot::~Snapshot()
{
    if (image_)
        XDestroyImage(image_);
    XCloseDisplay(display_);
}

// Needs a Valid() snapshot and a point inside Whole().
unsigned long Snapshot::Rgb(int x, int y) const
{
    return XGetPixel(image_, x, y) & 0xFFFFFF;
}

bool Snapshot::Dark(int x, int y) const
{
    const unsigned long p = Rgb(x, y);
    // The sum must stay below 288: 0x5F5F5F gives 285 and is dark, 0x606060 gives 288 and is not.
    return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 96;
}
