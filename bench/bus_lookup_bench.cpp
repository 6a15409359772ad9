// The loader's search for the accessibility bus, timed as the program makes
// it at start-up, once its display is open: AT_SPI_BUS_ADDRESS, the X
// screen's name for the bus, then the session bus's answer, with a socket of
// the bus found tried. Run in the session to be measured (scripts/bench.sh
// runs it with no bus at all, with a bus named on the X screen, and with one
// known only to the session bus); prints the mean of many searches, where
// each ended and what it found; asserts nothing. A search that asks the
// session bus leaves its connection open, as the program keeps it to hear of
// a launcher that starts later: closing it is counted here too. Does not:
// load the module (the start-up benchmark times joining a bus).
#include "Loader.h"

#include "fltk/DisplaySystem.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

const char* Where(fltk_backend::BusFoundBy by)
{
    switch (by) {
    case fltk_backend::BusFoundBy::Environment:
        return "AT_SPI_BUS_ADDRESS";
    case fltk_backend::BusFoundBy::Screen:
        return "the X screen";
    case fltk_backend::BusFoundBy::SessionBus:
        return "the session bus";
    case fltk_backend::BusFoundBy::Nowhere:
        break;
    }
    return "nowhere";
}

} // namespace

int main(int argc, char** argv)
{
    const char* session = argc > 1 ? argv[1] : "this session";
    std::string why;
    if (!fltk_backend::OpenDisplaySystem(why)) {
        std::fprintf(stderr, "bus_lookup_bench: %s\n", why.c_str());
        return 1;
    }
    // The first search may start a launcher, as a desktop's session bus does: not counted.
    fltk_backend::FoundBus found = fltk_backend::FindAccessibilityBus();
    const int rounds = found.address.empty() && !found.sessionWatch ? 1000 : 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        found = fltk_backend::FindAccessibilityBus();
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    std::printf("%s: %.1f us a search (mean of %d), found by %s%s%s%s\n", session, spent.count() / rounds, rounds,
                Where(found.by), found.address.empty() ? " no bus" : ": \"", found.address.c_str(),
                found.address.empty() ? "" : "\"");
    return 0;
}
