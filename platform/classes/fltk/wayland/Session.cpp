// Assumes FLTK 1.4 built for Wayland and X11 at once (1.4.3 in Debian 13):
// it opens Wayland when it can unless the program holds a true
// fl_disable_wayland, which it reads when it opens its display.
// Implements: wayland/Session.h for that toolkit. Does not: speak Wayland
// itself, or decide anything the toolkit's scaling and clipboard decide.

#include "Session.h"

#include "ToolkitOffWayland.h"

#include <FL/Fl.H>
#include <FL/platform.H>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <clocale>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace fltk_backend::wayland {
namespace {

// WAYLAND_DISPLAY is a socket's path, or its name in XDG_RUNTIME_DIR.
std::string SocketPath(const char* display)
{
    if (display[0] == '/')
        return display;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    return std::string(runtime) + "/" + display;
}

// A name left behind by a compositor that has gone must not take the
// program off X: the socket has to take a connection.
bool SocketAnswers(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() + 1 > sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    return connected;
}

} // namespace

bool SessionOffersWayland()
{
    const char* backend = std::getenv("FLTK_BACKEND");
    if (backend && std::strcmp(backend, "x11") == 0)
        return false;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display && *display && SocketAnswers(SocketPath(display));
}

bool OpenDisplay(std::string& why)
{
    // Text input (compose sequences, dead keys) follows the user's locale.
    std::setlocale(LC_CTYPE, "");
    fl_open_display();
    if (fl_wl_display())
        return true;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    why = std::string("Cannot open the Wayland display \"") + (display ? display : "") + "\"";
    return false;
}

void KeepToolkitOffWayland()
{
    fl_disable_wayland = true;
}

void SendRequestsNow()
{
    // The toolkit draws what is due and hands it, with every request
    // before it, to the compositor.
    Fl::flush();
}

} // namespace fltk_backend::wayland
