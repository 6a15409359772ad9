// The built program as a user starts it, on a real X server.
#include "ChildProcess.h"
#include "XDriver.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

TEST(ProgramTest, EscapeLeavesItRunningAndClosingEndsItWithZero)
{
    XDriver x;
    ChildProcess program(CPUIDVIEW_PATH);
    auto window = x.WaitForWindow("Form1", 10s);
    ASSERT_TRUE(window);
    x.Focus(*window);
    x.Key("Escape");
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(program.Running());
    EXPECT_TRUE(x.FindWindow("Form1"));

    x.RequestClose(*window);
    EXPECT_EQ(program.WaitForExit(10s), 0);
}

TEST(ProgramTest, ABrokenFormDescriptionIsShownOnceAndEndsWithZero)
{
    XDriver x;
    ChildProcess program(BROKEN_FORM_PROGRAM_PATH);
    auto box = x.WaitForWindow("cpuidview", 10s);
    ASSERT_TRUE(box);
    EXPECT_FALSE(x.FindWindow("Form1"));
    x.Focus(*box);
    x.Key("Return");
    EXPECT_EQ(program.WaitForExit(10s), 0); // a second box would keep it running
    EXPECT_FALSE(x.FindWindow("Form1"));
}
