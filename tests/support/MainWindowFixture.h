#pragma once

#include "GuiTest.h"
#include "TextLines.h"
#include "Unit1.h"
#include "XDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

std::vector<std::string> Lines(TMemo& memo);

// The program's main window, created as at start-up and shown on the
// virtual screen for each test, with the keyboard given to it.
class MainWindowFixture : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    void ClickAt(int clientX, int clientY);
    // In the middle of Button1, where the description puts it.
    void ClickButton1();
    // Into Memo1 on its first line, on the "Memo1" of a fresh window, and
    // until the memo has the focus: the sentinel, too, after other clicks.
    [[nodiscard]] bool ClickIntoMemo1();
    bool WaitForLineCount(int count);
    // Until the memo's text is `length` bytes long. A large memo is copied to
    // be measured, so it is looked at now and then, not at every event.
    static bool WaitForMemoLength(std::size_t length, std::chrono::seconds timeout = std::chrono::seconds(120));
    // The usual sentinel: Space on the focused Button1, then its eight lines.
    // Only after input whose wrong effect would not be lines of its own.
    bool AwaitSpaceOnButton1();

    // Checks that the lines from `first` on are clicks' worth of leaves 1 to 8.
    static void ExpectLeafLines(const std::vector<std::string>& lines, std::size_t first);

    XDriver x;
    unsigned long window_ = 0;
};
