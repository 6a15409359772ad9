// The memo's lines read and added through Lines, on the native control of
// the build: the toolkit's editor on Linux, the EDIT under Wine. The window
// is made in this process; nothing here needs the user's input.
#include "MainFormTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MemoLinesTest : public MainFormTest<> {
protected:
    void SetUp() override
    {
        OpenMainForm();
        Application->ProcessMessages();
    }

    static TStrings& Lines() { return *Form1->Memo1->Lines; }
};

// What Add returns is the index of the (last) line it added, there to be
// read back, whatever the text ends with and whatever the line holds.
TEST_F(MemoLinesTest, AddReturnsTheIndexOfTheLineItAdded)
{
    struct Case {
        const char* text; // set before, as SetText takes it
        const char* added;
        int index;
        const char* line; // at that index
        const char* after; // Text() after
    };
    const Case cases[] = {
        {"Memo1", "x", 1, "x", "Memo1\nx\n"},
        {"", "x", 0, "x", "x\n"},
        {"Memo1\n\n", "x", 1, "x", "Memo1\nx\n"}, // the memo ends with a break
        {"Memo1", "x\n", 1, "x", "Memo1\nx\n"},     // a break at its end starts no line
        {"Memo1", "a\nb", 2, "b", "Memo1\na\nb\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' + '" + c.added + "'");
        Lines().SetText(c.text);
        const int index = Lines().Add(c.added);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(Lines().Text(), AnsiString(c.after));
        ASSERT_LT(index, Lines().Count());
        EXPECT_EQ(Lines().Strings(index), AnsiString(c.line));
    }
}

// Lines longer than the EDIT hands out one at a time (its buffer size is a
// WORD) come back whole, before and after other lines.
TEST_F(MemoLinesTest, ALineOfAnyLengthIsReadWhole)
{
    for (std::size_t length : {std::size_t{65534}, std::size_t{65535}, std::size_t{70000}, std::size_t{300000}}) {
        SCOPED_TRACE(length);
        const std::string line(length, 'A');
        Lines().SetText(AnsiString("first\n" + line + "\nlast"));
        ASSERT_EQ(Lines().Count(), 3);
        EXPECT_EQ(Lines().Strings(0), AnsiString("first"));
        EXPECT_EQ(Lines().Strings(1).Length(), static_cast<int>(length));
        EXPECT_TRUE(Lines().Strings(1) == AnsiString(line));
        EXPECT_EQ(Lines().Strings(2), AnsiString("last"));
        Lines().Add(AnsiString(line));
        EXPECT_TRUE(Lines().Strings(3) == AnsiString(line));
    }
}

} // namespace
