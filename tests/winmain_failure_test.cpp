// The entry function with a start-up that fails: built once with a broken
// TFORM1 and once with a form whose control throws something that is not an
// Exception. STARTUP_FAILURE_MESSAGE is what the user must be shown.
#include "GuiTest.h"
#include "XDriver.h"
#include "Unit1.h"
#include "classes/TestHooks.h"
#include "runtime/Units.h"
#include "runtime/WinMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(WinMainTest, AStartUpFailureIsShownOnceAndTheLoopIsNeverEntered)
{
    InitializeUnits();
    XDriver x;
    std::vector<std::string> shown;
    bool formOnScreen = false;
    test_hooks::SetMessageBoxObserver([&](std::string_view text) {
        shown.emplace_back(text);
        formOnScreen = x.FindWindow("Form1").has_value();
        DismissMessageBoxWithEnter(x);
    });
    char commandLine[] = "";

    EXPECT_EQ(WinMain(nullptr, nullptr, commandLine, 10), 0);

    EXPECT_EQ(shown, std::vector<std::string>{STARTUP_FAILURE_MESSAGE});
    EXPECT_EQ(test_hooks::MessageLoopEntries(), 0);
    EXPECT_FALSE(formOnScreen);
    EXPECT_EQ(Form1, nullptr);
    test_hooks::SetMessageBoxObserver(nullptr);
    FinalizeUnits();
}
