// Implements: the one question the backend asks the X server about the
// accessibility bus, the address named on the root window, and the watch
// on that window's properties for a name put there later.
// Does not: interpret the address or try to reach the bus.

#include "AccessibilityBus.h"

#include "Display.h"
#include "Property.h"

#include "fltk/ToolkitInternals.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <vector>

namespace fltk_backend::x11 {
namespace {

void (*busNamed)() = nullptr;
// The name's atom once it exists; until then, the root window's other
// properties that have been seen to change, so each is asked about once.
Atom busName = None;
std::vector<Atom> notTheBusName;

bool IsBusName(Atom property)
{
    if (busName != None)
        return property == busName;
    if (std::find(notTheBusName.begin(), notTheBusName.end(), property) != notTheBusName.end())
        return false;
    busName = XInternAtom(fl_display, "AT_SPI_BUS", True);
    if (busName == None || property != busName)
        notTheBusName.push_back(property);
    return property == busName;
}

void CallBusNamed(void*)
{
    if (busNamed)
        busNamed();
}

int OnSystemEvent(void* event, void*)
{
    const XEvent& e = *static_cast<const XEvent*>(event);
    if (busNamed && e.type == PropertyNotify && e.xproperty.window == Root() && e.xproperty.state == PropertyNewValue &&
        IsBusName(e.xproperty.atom)) {
        Fl::remove_timeout(&CallBusNamed);
        Fl::add_timeout(0.0, &CallBusNamed);
    }
    return 0; // the toolkit still sees every event
}

} // namespace

std::optional<std::string> ReadRootBusAddress()
{
    if (!fl_display)
        return std::nullopt;
    // Asking whether the atom exists at all does not make it.
    const Atom name = XInternAtom(fl_display, "AT_SPI_BUS", True);
    if (name == None)
        return std::string();
    // A launcher's address is short; more than 4 KiB is not one.
    const auto property = ReadProperty(Root(), name, AnyPropertyType, AfterReading::Keep, 1024);
    if (!property || property->format != 8 || !property->data)
        return std::string();
    return std::string(property->Bytes());
}

void WatchRootBusAddress(void (*named)())
{
    if (!fl_display || busNamed)
        return;
    busNamed = named;
    // The toolkit's own choice is kept, and ours made sure of (one request, no answer).
    XSelectInput(fl_display, Root(), ToolkitRootWindowEvents() | PropertyChangeMask);
    Fl::add_system_handler(&OnSystemEvent, nullptr);
}

void StopWatchingRootBusAddress()
{
    if (!busNamed)
        return;
    busNamed = nullptr;
    Fl::remove_system_handler(&OnSystemEvent);
    Fl::remove_timeout(&CallBusNamed);
}

} // namespace fltk_backend::x11
