// A user's hand on a headless X server, for scripts:
//   xdrive click TITLE X Y     click at X,Y inside the window titled TITLE
//   xdrive close TITLE         ask the window to close, as a window manager does
//   xdrive wait TITLE          wait up to 10 s for the window to be mapped
//   xdrive key TITLE KEYSYM... press and let go each key in turn, with the
//                              window focused ("a", "Tab", "space", "Return" ...;
//                              "ctrl+Home", "shift+Tab" with the modifier held)
//   xdrive iconify TITLE       ask the window manager to minimise the window, and
//                              print its id
//   xdrive move TITLE X Y W H  ask for the window at X,Y on the screen, W by H
//   xdrive restore ID          and to bring it back (a minimised window has no
//                              title on the screen to be found by)
//   xdrive pointer X Y         move the pointer to X,Y on the screen
//   xdrive lines TITLE N X Y W H
//                              wait up to 10 s for the area at X,Y (W by H) of the
//                              window to show at least N lines of dark text
#include "XDriver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: xdrive click TITLE X Y | key TITLE KEYSYM... | move TITLE X Y W H | iconify TITLE | restore ID | pointer X Y | close TITLE | wait TITLE | lines TITLE N X Y W H\n");
        return 2;
    }
    const std::string command = argv[1];
    const std::string title = argv[2];
    try {
        XDriver x;
        if (command == "pointer" && argc == 4) {
            x.MoveTo(std::atoi(argv[2]), std::atoi(argv[3]));
            x.Sync();
            return 0;
        }
        if (command == "restore") {
            x.Restore(std::strtoul(title.c_str(), nullptr, 0));
            x.Sync();
            return 0;
        }
        auto window = x.WaitForWindow(title, std::chrono::seconds(10));
        if (!window) {
            std::fprintf(stderr, "xdrive: no window titled '%s'\n", title.c_str());
            return 1;
        }
        if (command == "click" && argc == 5) {
            const auto at = x.Geometry(*window);
            x.MoveAndClick(at.x + std::atoi(argv[3]), at.y + std::atoi(argv[4]));
        } else if (command == "lines" && argc == 8) {
            const int wanted = std::atoi(argv[3]);
            const XDriver::Rect area{std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])};
            if (!x.AwaitSentinel([] {}, [&] { return x.TextLines(*window, area) >= wanted; }, std::chrono::seconds(10))) {
                std::fprintf(stderr, "xdrive: '%s' shows %d lines there, not %d\n", title.c_str(),
                             x.TextLines(*window, area), wanted);
                return 1;
            }
        } else if (command == "key" && argc >= 4) {
            x.Focus(*window);
            for (int i = 3; i < argc; ++i) {
                std::string key = argv[i];
                unsigned modifiers = XDriver::kNone;
                for (;;) {
                    if (key.rfind("ctrl+", 0) == 0 && key.size() > 5)
                        modifiers |= XDriver::kControl, key.erase(0, 5);
                    else if (key.rfind("shift+", 0) == 0 && key.size() > 6)
                        modifiers |= XDriver::kShift, key.erase(0, 6);
                    else
                        break;
                }
                x.Key(key, modifiers);
            }
        } else if (command == "move" && argc == 7) {
            x.MoveResize(*window, {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])});
            x.Sync();
        } else if (command == "iconify") {
            x.Iconify(*window);
            std::printf("0x%lx\n", *window);
        } else if (command == "close") {
            x.RequestClose(*window);
        } else if (command != "wait") {
            std::fprintf(stderr, "xdrive: unknown command '%s'\n", command.c_str());
            return 2;
        }
        x.Sync();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "xdrive: %s\n", error.what());
        return 1;
    }
    return 0;
}
