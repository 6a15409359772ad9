// The built program's window, named as task bars and the desktop entry know it.
#include "ChildProcess.h"
#include "XDriver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace std::chrono_literals;

namespace {

// Starts the program on an X display and compares its window's class with the StartupWMClass key
// read from the desktop entry template. A missing file or key reads as empty, which cannot match
// the class expected.
std::string EntryKey(const std::string& key)
{
    std::ifstream in(DESKTOP_ENTRY_TEMPLATE);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

TEST(WindowClassTest, TheWindowsClassIsTheProgramsOwnAndTheEntrysStartupClass)
{
    XDriver x;
    ChildProcess program(CPUIDVIEW_PATH);
    auto window = x.WaitForWindow("Form1", 10s);
    ASSERT_TRUE(window);
    const auto [name, cls] = x.ClassHint(*window);
    EXPECT_EQ(name, "cpuidview");
    EXPECT_EQ(cls, "Cpuidview");
    // Ties both files together: changing the class in just one of them fails here.
    EXPECT_EQ(cls, EntryKey("StartupWMClass"));
    x.RequestClose(*window);
    EXPECT_EQ(program.WaitForExit(10s), 0);
}

} // namespace
