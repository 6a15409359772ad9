// Implements: finding an accessibility bus that answers, where the
// desktop's accessibility library looks for it (AT_SPI_BUS_ADDRESS, then
// the X screen's name for it, then the session bus's answer), a local
// socket tried; loading the module beside this library, and handing the
// widgets to it; without a bus, watching for one that starts later (its
// name put on the X screen, or its name on the session bus getting an
// owner) and then handing it the widgets made meanwhile.
// Does not: link against ATK, GLib or D-Bus; the module does.

#include "Loader.h"

#include "backend/Backend.h"
#include "SessionBus.h"
#include "fltk/DisplaySystem.h"
#include "fltk/ToolkitInternals.h"
#include "fltk/x11/AccessibilityBus.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Window.H>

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
#include <vector>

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

// --- Widgets made before there was a bus -------------------------------------
// While a bus may still come, each widget is given a stand-in that hands it
// to the module once one has joined, in the order the widgets were made, so
// that the reader finds them as it would have at start-up.

using Publish = std::unique_ptr<BusPresence> (*)(WidgetPublisher&, Fl_Widget&);

class WaitingPresence;
std::vector<WaitingPresence*> waiting;
bool mayJoinLater = false;

class WaitingPresence final : public BusPresence {
public:
    WaitingPresence(Fl_Widget& widget, Publish publish) : widget_(widget), publish_(publish)
    {
        waiting.push_back(this);
    }
    ~WaitingPresence() override
    {
        joined_.reset();
        waiting.erase(std::find(waiting.begin(), waiting.end(), this));
    }
    WaitingPresence(const WaitingPresence&) = delete;
    WaitingPresence& operator=(const WaitingPresence&) = delete;

    void Join(WidgetPublisher& to)
    {
        if (!joined_)
            joined_ = publish_(to, widget_);
    }

private:
    Fl_Widget& widget_;
    Publish publish_;
    std::unique_ptr<BusPresence> joined_;
};

std::unique_ptr<BusPresence> Presence(Fl_Widget& widget, Publish publish)
{
    if (publisher)
        return publish(*publisher, widget);
    if (mayJoinLater)
        return std::make_unique<WaitingPresence>(widget, publish);
    return nullptr;
}

// --- Joining -----------------------------------------------------------------

void StopWatching();

// Loads the module to join the bus at `address`, which answers; nothing
// else is tried afterwards, whether or not the module joins it.
void Load(const std::string& address)
{
    StopWatching();
    // The module's library looks again by itself; named so, it joins the bus
    // found here rather than asking the X screen of a Wayland session.
    setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 0);
    void* library = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    if (const auto start = reinterpret_cast<AccessibilityStart>(dlsym(library, kAccessibilityStartSymbol)))
        publisher = start(backend::ProgramName().c_str(), &PixelsPerToolkitUnit);
    if (publisher)
        for (WaitingPresence* presence : std::vector<WaitingPresence*>(waiting))
            presence->Join(*publisher);
}

// Whether the bus at `address` answered, and the module was loaded for it.
bool Join(const std::string& address)
{
    if (address.empty() || !BusAnswers(address))
        return false;
    Load(address);
    return true;
}

// --- Watching for a bus that starts later ------------------------------------

std::unique_ptr<AccessibilityBusOwnerWatch> ownerWatch;
bool watchingScreen = false;

void SessionBusSpoke(int, void*);

void WatchSessionBus(std::unique_ptr<AccessibilityBusOwnerWatch> watch)
{
    if (ownerWatch)
        Fl::remove_fd(ownerWatch->Descriptor());
    ownerWatch = std::move(watch);
    if (ownerWatch)
        Fl::add_fd(ownerWatch->Descriptor(), FL_READ, &SessionBusSpoke, nullptr);
}

void StopWatching()
{
    WatchSessionBus(nullptr);
    if (watchingScreen)
        x11::StopWatchingRootBusAddress();
    watchingScreen = false;
    mayJoinLater = false;
}

void SessionBusSpoke(int, void*)
{
    // The toolkit may still call a handler taken away in this turn of its loop.
    if (!ownerWatch)
        return;
    switch (ownerWatch->Read()) {
    case AccessibilityBusOwnerWatch::Heard::Nothing:
        return;
    case AccessibilityBusOwnerWatch::Heard::SessionBusGone:
        WatchSessionBus(nullptr);
        mayJoinLater = watchingScreen;
        return;
    case AccessibilityBusOwnerWatch::Heard::OwnerAppeared:
        break;
    }
    // Asked again, with a new watch in case this launcher's bus does not answer.
    SessionBusAnswer answer = AskSessionBusForAccessibilityBus(Environment("DBUS_SESSION_BUS_ADDRESS"),
                                                               kSessionBusWait, SessionBusWatch::KeepWatching);
    if (!Join(answer.address))
        WatchSessionBus(std::move(answer.watch));
}

void ScreenNamedBus()
{
    if (const std::optional<std::string> onScreen = DisplayAccessibilityBus())
        Join(*onScreen);
}

} // namespace

FoundBus FindAccessibilityBus()
{
    FoundBus found;
    // Named by whoever started the program, the bus is the one to use, and
    // none other is looked for.
    if (std::string named = Environment("AT_SPI_BUS_ADDRESS"); !named.empty()) {
        found.by = BusFoundBy::Environment;
        if (BusAnswers(named))
            found.address = std::move(named);
        return found;
    }
    // A name on the screen whose bus has gone is passed over for the session bus's.
    if (std::optional<std::string> onScreen = DisplayAccessibilityBus();
        onScreen && !onScreen->empty() && BusAnswers(*onScreen)) {
        found.by = BusFoundBy::Screen;
        found.address = std::move(*onScreen);
        return found;
    }
    // Without a session bus nothing is connected to; with one, the
    // connection is kept to hear of a launcher that starts later.
    if (const std::string session = Environment("DBUS_SESSION_BUS_ADDRESS"); !session.empty()) {
        SessionBusAnswer answer = AskSessionBusForAccessibilityBus(session, kSessionBusWait, SessionBusWatch::KeepWatching);
        found.sessionWatch = std::move(answer.watch);
        if (!answer.address.empty() && BusAnswers(answer.address)) {
            found.by = BusFoundBy::SessionBus;
            found.address = std::move(answer.address);
        }
    }
    return found;
}

void StartAccessibility()
{
    static bool tried = false;
    if (tried || !DisplayOpened())
        return; // with no display yet, asked again once there is one
    tried = true;
    FoundBus found = FindAccessibilityBus();
    if (!found.address.empty()) {
        Load(found.address);
        return;
    }
    if (found.by == BusFoundBy::Environment)
        return; // the bus named there is the only one the program may join
    WatchSessionBus(std::move(found.sessionWatch));
    if (OpenedDisplaySystem() == DisplaySystem::X11) {
        x11::WatchRootBusAddress(&ScreenNamedBus);
        watchingScreen = true;
    }
    mayJoinLater = watchingScreen || ownerWatch;
}

std::unique_ptr<BusPresence> MakeAccessibleFrame(Fl_Window& window)
{
    return Presence(window, [](WidgetPublisher& to, Fl_Widget& w) { return to.Frame(static_cast<Fl_Window&>(w)); });
}

std::unique_ptr<BusPresence> MakeAccessibleAlert(Fl_Window& window)
{
    return Presence(window, [](WidgetPublisher& to, Fl_Widget& w) { return to.Alert(static_cast<Fl_Window&>(w)); });
}

std::unique_ptr<BusPresence> MakeAccessibleLabel(Fl_Widget& label)
{
    return Presence(label, [](WidgetPublisher& to, Fl_Widget& w) { return to.Label(w); });
}

std::unique_ptr<BusPresence> MakeAccessibleButton(Fl_Button& button)
{
    return Presence(button, [](WidgetPublisher& to, Fl_Widget& w) { return to.Button(static_cast<Fl_Button&>(w)); });
}

std::unique_ptr<BusPresence> MakeAccessibleText(Fl_Text_Editor& editor)
{
    return Presence(editor,
                    [](WidgetPublisher& to, Fl_Widget& w) { return to.Text(static_cast<Fl_Text_Editor&>(w)); });
}

std::unique_ptr<BusPresence> MakeAccessibleMenu(const Fl_Menu_Item* items, const MenuHighlight& highlight)
{
    return publisher ? publisher->PopupMenu(items, highlight) : nullptr;
}

} // namespace fltk_backend
