#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// A program of the program folder, started for one test and ended with it.
class ProgramUnderTest {
public:
    explicit ProgramUnderTest(const std::string& exeName);
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    // The visible top-level window of this program with the given title.
    HWND WaitForWindow(const std::string& title, DWORD timeoutMs = 20000) const;
    std::optional<DWORD> WaitForExit(DWORD timeoutMs = 20000);
    DWORD ThreadId() const { return info_.dwThreadId; }
    DWORD ProcessId() const { return info_.dwProcessId; }

private:
    PROCESS_INFORMATION info_{};
};

std::string BuildFolder();
// Where the programs under test are: beside this one, or the folder that
// CPUIDVIEW_PROGRAM_DIR names (a package as a user unpacked it).
std::string ProgramFolder();
std::string ClassOf(HWND window);
std::string TextOf(HWND window);
std::vector<HWND> ChildrenInZOrder(HWND parent);
RECT RectInParent(HWND child);
HWND FocusOf(DWORD threadId);
