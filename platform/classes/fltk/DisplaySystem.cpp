// Implements: DisplaySystem.h, handing each question to x11/ or wayland/
// by what was opened. Does not: open anything of its own.

#include "DisplaySystem.h"

#include "ToolkitInternals.h"
#include "wayland/Session.h"
#include "x11/AccessibilityBus.h"
#include "x11/Connection.h"
#include "x11/Dpi.h"
#include "x11/Frame.h"

namespace fltk_backend {
namespace {

std::optional<DisplaySystem> opened;

} // namespace

bool OpenDisplaySystem(std::string& why)
{
    if (opened)
        return true;
    if (wayland::SessionOffersWayland()) {
        if (wayland::OpenDisplay(why)) {
            opened = DisplaySystem::Wayland;
            return true;
        }
        return false;
    }
    // Keeps a toolkit that could draw on Wayland from finding a compositor
    // by itself (its default socket) once the program is on X.
    wayland::KeepToolkitOffWayland();
    if (!OpenDisplay(why))
        return false;
    opened = DisplaySystem::X11;
    return true;
}

bool DisplayOpened()
{
    return opened.has_value();
}

DisplaySystem OpenedDisplaySystem()
{
    return opened.value_or(DisplaySystem::X11);
}

void SendDisplayRequestsNow()
{
    if (OpenedDisplaySystem() == DisplaySystem::Wayland)
        wayland::SendRequestsNow();
    else
        SendRequestsNow();
}

bool WindowManagerFramesWindows()
{
    return OpenedDisplaySystem() == DisplaySystem::X11 && WindowManagerRunning();
}

int DisplayDpi()
{
    // On X the toolkit is told the screen's density and may scale by it; on
    // Wayland its factor is the output's, which the compositor gives it.
    return OpenedDisplaySystem() == DisplaySystem::Wayland ? 96 : DpiLeftAfterToolkitScaling(ScreenDpi());
}

std::optional<std::string> DisplayAccessibilityBus()
{
    if (!opened)
        return std::nullopt;
    return *opened == DisplaySystem::Wayland ? std::string() : x11::ReadRootBusAddress();
}

bool ProgramTransfersText()
{
    return OpenedDisplaySystem() == DisplaySystem::X11;
}

} // namespace fltk_backend
