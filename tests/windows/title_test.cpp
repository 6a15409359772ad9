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

} // namespace
