// The entry function with a start-up that fails, on the headless backend:
// built once with a broken TFORM1 and once with a form whose control throws
// something that is not an Exception. STARTUP_FAILURE_MESSAGE is what the
// user must be shown.
#include "Unit1.h"
#include "headless/Headless.h"
#include "runtime/Units.h"
#include "runtime/WinMain.h"

#include <gtest/gtest.h>

TEST(WinMainTest, AStartUpFailureIsShownOnceAndTheLoopIsNeverEntered)
{
    InitializeUnits();
    char commandLine[] = "";

    EXPECT_EQ(WinMain(nullptr, nullptr, commandLine, 10), 0);

    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, STARTUP_FAILURE_MESSAGE);
    EXPECT_EQ(headless::MessageLoopWaits(), 0);
    EXPECT_TRUE(headless::Forms().empty()) << "a window was left behind";
    EXPECT_EQ(Form1, nullptr);
    FinalizeUnits();
}
