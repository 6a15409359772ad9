// The message box is titled with the program's name, which is whatever its
// executable file is called.
#include "ProgramUnderTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A copy of the broken-form program under another name, beside the real
// one so that it finds the same libraries; removed again after the test.
class RenamedCopy {
public:
    explicit RenamedCopy(std::string name) : name_(std::move(name))
    {
        copied_ = CopyFileA((BuildFolder() + "cpuidview_broken_form.exe").c_str(), (BuildFolder() + name_).c_str(), FALSE);
    }
    ~RenamedCopy() { DeleteFileA((BuildFolder() + name_).c_str()); }
    bool Copied() const { return copied_; }

private:
    std::string name_;
    bool copied_ = false;
};

TEST(WindowsMessageBoxTitleTest, IsTheExecutablesNameWithoutItsExtension)
{
    for (const std::string name : {"Processor Lines", "v2.tool"}) {
        RenamedCopy copy(name + ".exe");
        ASSERT_TRUE(copy.Copied()) << name;
        ProgramUnderTest program(name + ".exe");
        HWND box = program.WaitForWindow(name);
        ASSERT_TRUE(box) << "no box titled \"" << name << "\"";
        EXPECT_EQ(ClassOf(box), "#32770");
        EXPECT_FALSE(program.WaitForWindow("cpuidview", 0));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(program.WaitForExit(), 0u);
    }
}

struct BoxSearch {
    DWORD pid;
    HWND box = nullptr;
};

BOOL CALLBACK FindBox(HWND window, LPARAM found)
{
    auto& search = *reinterpret_cast<BoxSearch*>(found);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == search.pid && IsWindowVisible(window) && ClassOf(window) == "#32770") {
        search.box = window;
        return FALSE;
    }
    return TRUE;
}

// A name with letters of no one 8-bit code page: the title keeps them all,
// as the wide API reads it back.
TEST(WindowsMessageBoxTitleTest, KeepsLettersOutsideTheSystemsCodePage)
{
    const std::wstring name = L"Pr\u00FCfung \u6E2C\u8A66";
    const std::string folderAnsi = BuildFolder();
    const std::wstring folder(folderAnsi.begin(), folderAnsi.end()); // the build's folder is ASCII
    const std::wstring copy = folder + name + L".exe";
    ASSERT_TRUE(CopyFileW((folder + L"cpuidview_broken_form.exe").c_str(), copy.c_str(), FALSE));
    std::wstring commandLine = L"\"" + copy + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                               &startup, &process));
    BoxSearch search{process.dwProcessId};
    for (int i = 0; i < 400 && !search.box; ++i) {
        EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&search));
        if (!search.box)
            Sleep(50);
    }
    EXPECT_TRUE(search.box) << "no box";
    if (search.box) {
        wchar_t title[256] = {};
        GetWindowTextW(search.box, title, 256);
        EXPECT_TRUE(name == title) << "the title has " << wcslen(title) << " characters";
        PostMessageW(search.box, WM_COMMAND, IDOK, 0);
    }
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    DeleteFileW(copy.c_str());
}

} // namespace
