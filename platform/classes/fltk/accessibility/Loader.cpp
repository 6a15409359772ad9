// Implements: finding an accessibility bus that answers, where the
// desktop's accessibility library looks for it (AT_SPI_BUS_ADDRESS, then
// the X screen's name for it, then the session bus's answer), a local
// socket tried; loading the module beside this library, and handing the
// widgets to it. Does not: link against ATK, GLib or D-Bus; the module does.

#include "Loader.h"

#include "backend/Backend.h"
#include "SessionBus.h"
#include "fltk/DisplaySystem.h"
#include "fltk/ToolkitInternals.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace fltk_backend {
namespace {

// What the module offers, once it has joined a bus; null all the while
// there is none.
WidgetPublisher* publisher = nullptr;

// A launcher that has gone away may have left its bus's name behind: a
// bus on a local socket answers when the socket takes a connection. Other
// kinds of address are left to the module to try.
bool BusAnswers(const std::string& address)
{
    for (std::size_t at = 0; at < address.size();) {
        const std::size_t end = std::min(address.find(';', at), address.size());
        const std::string entry = address.substr(at, end - at);
        at = end + 1;
        if (entry.rfind("unix:", 0) != 0)
            return true;
        sockaddr_un socketAddress{};
        socketAddress.sun_family = AF_UNIX;
        std::string path;
        bool abstract = false;
        for (std::size_t key = 5; key < entry.size();) {
            const std::size_t next = std::min(entry.find(',', key), entry.size());
            const std::string pair = entry.substr(key, next - key);
            key = next + 1;
            if (pair.rfind("path=", 0) == 0)
                path = pair.substr(5);
            else if (pair.rfind("abstract=", 0) == 0) {
                path = pair.substr(9);
                abstract = true;
            }
        }
        if (path.empty())
            return true; // a kind of unix address not tried here
        if (path.size() + 1 > sizeof socketAddress.sun_path)
            continue;
        std::copy(path.begin(), path.end(), socketAddress.sun_path + (abstract ? 1 : 0));
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&socketAddress), length) == 0;
        close(fd);
        if (connected)
            return true;
    }
    return false;
}

// The module lies beside this library, wherever the program was put.
const int kHere = 0;

std::string ModulePath()
{
    Dl_info info{};
    if (!dladdr(&kHere, &info) || !info.dli_fname)
        return kAccessibilityModuleFile;
    const std::string library(info.dli_fname);
    const auto slash = library.find_last_of('/');
    return slash == std::string::npos ? kAccessibilityModuleFile
                                      : library.substr(0, slash + 1) + kAccessibilityModuleFile;
}

// A launcher that the first question starts has its bus up well within
// this; a session bus that takes longer is not waited for.
constexpr std::chrono::milliseconds kSessionBusWait{2000};

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Where the accessibility bus is, asked in the order the desktop's own
// accessibility library asks: nothing before the display is open, empty
// when there is none. Without a session bus nothing is connected to.
std::optional<std::string> AccessibilityBusAddress()
{
    if (!DisplayOpened())
        return std::nullopt;
    if (std::string address = Environment("AT_SPI_BUS_ADDRESS"); !address.empty())
        return address;
    if (std::optional<std::string> onScreen = DisplayAccessibilityBus(); !onScreen || !onScreen->empty())
        return onScreen;
    const std::string session = Environment("DBUS_SESSION_BUS_ADDRESS");
    if (session.empty())
        return std::string();
    return AskSessionBusForAccessibilityBus(session, kSessionBusWait);
}

} // namespace

void StartAccessibility()
{
    static bool tried = false;
    if (tried)
        return;
    const std::optional<std::string> address = AccessibilityBusAddress();
    if (!address)
        return; // no display yet: asked again once there is one
    tried = true;
    if (address->empty() || !BusAnswers(*address))
        return;
    // The module's library looks again by itself; named so, it joins the bus
    // found here rather than asking the X screen of a Wayland session.
    setenv("AT_SPI_BUS_ADDRESS", address->c_str(), 0);
    void* library = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    if (const auto start = reinterpret_cast<AccessibilityStart>(dlsym(library, kAccessibilityStartSymbol)))
        publisher = start(backend::ProgramName().c_str(), &PixelsPerToolkitUnit);
}

std::unique_ptr<BusPresence> MakeAccessibleFrame(Fl_Window& window)
{
    return publisher ? publisher->Frame(window) : nullptr;
}

std::unique_ptr<BusPresence> MakeAccessibleAlert(Fl_Window& window)
{
    return publisher ? publisher->Alert(window) : nullptr;
}

std::unique_ptr<BusPresence> MakeAccessibleLabel(Fl_Widget& label)
{
    return publisher ? publisher->Label(label) : nullptr;
}

std::unique_ptr<BusPresence> MakeAccessibleButton(Fl_Button& button)
{
    return publisher ? publisher->Button(button) : nullptr;
}

std::unique_ptr<BusPresence> MakeAccessibleText(Fl_Text_Editor& editor)
{
    return publisher ? publisher->Text(editor) : nullptr;
}

std::unique_ptr<BusPresence> MakeAccessibleMenu(const Fl_Menu_Item* items)
{
    return publisher ? publisher->PopupMenu(items) : nullptr;
}

} // namespace fltk_backend
