#pragma once

#include "ProgramUnderTest.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Polls until `done` holds; false if it has not within the time.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = 30000);

// The program started for one test, with its window and the two controls
// found as the user sees them: the button first, then the memo.
class MainWindowUnderTest : public testing::Test {
protected:
    void SetUp() override;

    HWND Focus() const { return FocusOf(program_.ThreadId()); }
    // Clicks as the button's own message does, handled before it returns.
    void Click(int times = 1) const;
    // The lines between the memo's line breaks, as the EDIT holds them: no
    // break follows the last.
    std::vector<std::string> MemoLines() const;

    ProgramUnderTest program_{"cpuidview.exe"};
    HWND form_ = nullptr;
    HWND button_ = nullptr;
    HWND memo_ = nullptr;
};
