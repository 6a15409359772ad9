// The loader's question to the desktop's session bus, where is the
// accessibility bus, timed as the program asks it at start-up: without a
// session bus named (DBUS_SESSION_BUS_ADDRESS unset: nothing is connected
// to), and with the session bus this runs under, whether or not that knows
// an accessibility bus (run it under tests/accessibility/with-a11y-bus.sh,
// or under dbus-run-session alone). Prints the mean of many questions, and
// the answer; asserts nothing.
#include "SessionBus.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double MeanMicroseconds(const std::string& session, int rounds, std::string& answer)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        answer = fltk_backend::AskSessionBusForAccessibilityBus(session, std::chrono::milliseconds(2000));
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / rounds;
}

} // namespace

int main()
{
    std::string answer;
    std::printf("no session bus named: %.2f us\n", MeanMicroseconds("", 1000, answer));
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!session || !*session) {
        std::printf("(no DBUS_SESSION_BUS_ADDRESS here: the session bus's figure needs one)\n");
        return 0;
    }
    MeanMicroseconds(session, 1, answer); // a launcher the first question starts is not counted
    const double mean = MeanMicroseconds(session, 200, answer);
    std::printf("the question to the session bus: %.1f us, answered %s\n", mean,
                answer.empty() ? "with no accessibility bus" : ("\"" + answer + "\"").c_str());
    return 0;
}
