#pragma once

#include "GuiTest.h"
#include "MainFormTest.h"
#include "TextLines.h"
#include "Unit1.h"
#include "XDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

std::vector<std::string> Lines(TMemo& memo);

// Checks that the lines from `first` on are clicks' worth of leaves 1 to 8.
void ExpectLeafLines(const std::vector<std::string>& lines, std::size_t first);

// The eight lines that one click appends, each with its break, as MemoText() has them.
std::string OneClicksLines();

// The program's main window, created as at start-up and shown on the
// virtual screen for each test, with the keyboard given to it.
class MainWindowFixture : public MainFormTest<> {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // Shows the main form and waits until its window is on the screen, then
    // gives it the input focus; `window_` is that window.
    void ShowOnScreen(std::chrono::seconds timeout);

    void ClickAt(int clientX, int clientY);
    // In the middle of Button1, where the description puts it.
    void ClickButton1();
    // Into Memo1 on its first line, on the "Memo1" of a fresh window, and
    // until the memo has the focus: the sentinel, too, after other clicks.
    [[nodiscard]] bool ClickIntoMemo1();
    // Where the user pastes at the end: a click into Memo1, then Ctrl+End.
    void CaretToTheEndOfTheMemo();
    bool WaitForLineCount(int count);
    // Until the memo's text is `length` bytes long. A large memo is copied to
    // be measured, so it is looked at now and then, not at every event.
    static bool WaitForMemoLength(std::size_t length, std::chrono::seconds timeout = std::chrono::seconds(120));
    // The usual sentinel: Space on the focused Button1, then its eight lines.
    // Only after input whose wrong effect would not be lines of its own.
    bool AwaitSpaceOnButton1();

    // The whole text, byte for byte, with where it first differs if it does not.
    static void ExpectMemoText(const std::string& expected);
    // A click on Button1 puts its eight lines after `text`, all there is.
    void ExpectAClickToFollow(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(60));

    XDriver x;
    unsigned long window_ = 0;
};
