// Start-up in a Wayland session: from exec to the compositor mapping the
// window, and the resident memory then, for cpuidview and for the least FLTK
// program with the same window, started in turn in the same session. The
// compositor is sway (tests/wayland/with-sway.sh): its IPC socket reports a
// window the moment it is mapped, with the client's process id, so the clock
// stops on the compositor's word, as the X benchmark's stops on the server's.
// Does not: look at what is drawn, nor time an accessibility bus.
#include "StartupRounds.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// sway's IPC: a magic string, the payload's length and the message's type
// in the machine's byte order, then the payload.
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t kSubscribe = 2;

bool ReadFully(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = read(fd, bytes, size);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

class SwayEvents {
public:
    SwayEvents()
    {
        const char* path = std::getenv("SWAYSOCK");
        if (!path) {
            std::fprintf(stderr, "no SWAYSOCK: run under tests/wayland/with-sway.sh\n");
            std::exit(1);
        }
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
        if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::perror(path);
            std::exit(1);
        }
        const std::string events = R"(["window"])";
        std::string message(kMagic, sizeof kMagic);
        const std::uint32_t header[2] = {static_cast<std::uint32_t>(events.size()), kSubscribe};
        message.append(reinterpret_cast<const char*>(header), sizeof header);
        message += events;
        if (write(fd_, message.data(), message.size()) != static_cast<ssize_t>(message.size())) {
            std::perror("sway IPC");
            std::exit(1);
        }
        // Subscribed once the reply says so: no window can be missed after that.
        if (Next().find("\"success\": true") == std::string::npos) {
            std::fprintf(stderr, "sway refused the subscription\n");
            std::exit(1);
        }
    }

    ~SwayEvents() { close(fd_); }

    std::string Next()
    {
        char magic[sizeof kMagic];
        std::uint32_t header[2];
        if (!ReadFully(fd_, magic, sizeof magic) || !ReadFully(fd_, header, sizeof header)) {
            std::fprintf(stderr, "sway IPC closed\n");
            std::exit(1);
        }
        std::string payload(header[0], '\0');
        if (!ReadFully(fd_, payload.data(), payload.size()))
            std::exit(1);
        return payload;
    }

    // Waits for the compositor to map a window of the process `pid`.
    void WaitForNewWindow(pid_t pid)
    {
        const std::string ofPid = "\"pid\": " + std::to_string(pid) + ",";
        for (;;) {
            const std::string event = Next();
            if (event.find("\"change\": \"new\"") != std::string::npos && event.find(ofPid) != std::string::npos)
                return;
        }
    }

private:
    int fd_ = -1;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wayland_startup_bench CPUIDVIEW MINIMAL_PROGRAM\n");
        return 2;
    }
    if (std::getenv("DISPLAY")) {
        std::fprintf(stderr, "DISPLAY is set: the programs could take X11\n");
        return 1;
    }
    SwayEvents events;
    const StartupRatios ratios =
        CompareStartups(argv[1], argv[2], [&events](int pid) { events.WaitForNewWindow(pid); });
    std::printf("start-up in a Wayland session: time %.3f x, memory %.3f x the minimal program (goal: at most 1.1 each)\n",
                ratios.time, ratios.memory);
    return 0;
}
