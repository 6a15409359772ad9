// Implements: the one question the loader asks the desktop's session bus:
// where is the accessibility bus? (org.a11y.Bus at /org/a11y/bus,
// GetAddress), spoken over the bus's local socket by the program itself;
// and, on the same connection, hearing when that name later gets an owner
// (a launcher that starts after the program).
// Does not: link or load a D-Bus library, or ask anything else; the module
// speaks to the accessibility bus.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace fltk_backend {

// The connection the question was asked on, kept open with the session
// bus told to pass on the accessibility bus's changes of owner, and only
// those. Nothing is read from it but when asked to.
class AccessibilityBusOwnerWatch {
public:
    struct Held;
    explicit AccessibilityBusOwnerWatch(std::unique_ptr<Held> held);
    ~AccessibilityBusOwnerWatch();
    AccessibilityBusOwnerWatch(const AccessibilityBusOwnerWatch&) = delete;
    AccessibilityBusOwnerWatch& operator=(const AccessibilityBusOwnerWatch&) = delete;

    // What to wait on: it becomes readable when the session bus has sent something.
    int Descriptor() const;

    enum class Heard { Nothing, OwnerAppeared, SessionBusGone };
    // Takes in what the session bus has sent, without waiting.
    Heard Read();

private:
    std::unique_ptr<Held> held_;
};

enum class SessionBusWatch { AskOnly, KeepWatching };

struct SessionBusAnswer {
    // Empty when there is no session bus at that address, it knows no
    // accessibility bus, or it has not answered in time.
    std::string address;
    // With KeepWatching, whenever the session bus answered: null otherwise.
    std::unique_ptr<AccessibilityBusOwnerWatch> watch;
};

// The accessibility bus's address as the session bus at `sessionAddress`
// (the form of DBUS_SESSION_BUS_ADDRESS) gives it, starting the bus's
// launcher as a desktop's session bus does on the first question, within
// `wait`. The watch costs no further round trip: its rule goes in with the
// question.
SessionBusAnswer AskSessionBusForAccessibilityBus(std::string_view sessionAddress, std::chrono::milliseconds wait,
                                                  SessionBusWatch watch);

} // namespace fltk_backend
