#include "Accessible.h"

#include "backend/Backend.h"

#include <FL/x.H>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

namespace fltk_backend {
namespace {

// The module, once it has joined a bus; null all the while there is none.
AccessibilityModule* module = nullptr;

// --- Is a bus there? ---------------------------------------------------------
// The accessibility bus's launcher names the bus on the screen's root
// window; without that name no reader can be listening. Asking whether the
// name exists at all is one round trip and creates nothing on the server.
std::string BusNamedOnScreen()
{
    const Atom name = XInternAtom(fl_display, "AT_SPI_BUS", True);
    if (name == None)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), name, 0, 1024, False,
                                          AnyPropertyType, &type, &format, &items, &remaining, &data);
    std::string address;
    if (status == Success && data && format == 8)
        address.assign(reinterpret_cast<const char*>(data), items);
    if (data)
        XFree(data);
    return address;
}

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

} // namespace

void StartAccessibility()
{
    static bool tried = false;
    if (tried || !fl_display)
        return;
    tried = true;
    const std::string address = BusNamedOnScreen();
    if (address.empty() || !BusAnswers(address))
        return;
    void* library = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    if (const auto start = reinterpret_cast<AccessibilityStart>(dlsym(library, kAccessibilityStartSymbol)))
        module = start(backend::ProgramName().c_str());
}

std::unique_ptr<Accessible> MakeAccessibleFrame(Fl_Window& window)
{
    return module ? module->Frame(window) : nullptr;
}

std::unique_ptr<Accessible> MakeAccessibleAlert(Fl_Window& window)
{
    return module ? module->Alert(window) : nullptr;
}

std::unique_ptr<Accessible> MakeAccessibleLabel(Fl_Widget& label)
{
    return module ? module->Label(label) : nullptr;
}

std::unique_ptr<Accessible> MakeAccessibleButton(Fl_Button& button)
{
    return module ? module->Button(button) : nullptr;
}

std::unique_ptr<Accessible> MakeAccessibleText(Fl_Text_Editor& editor)
{
    return module ? module->Text(editor) : nullptr;
}

} // namespace fltk_backend
