/*
 * Finds the form and its two controls before each test, then clicks and reads them through window
 * messages.
 */
#include "MainWindowUnderTest.h"

#include "TextLines.h"

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFFFB to 5 is still 10
        // ms.
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(5);
    }
    return true;
}

void MainWindowUnderTest::SetUp()
{
    form_ = program_.WaitForWindow("Form1");
    ASSERT_TRUE(form_);
    const auto children = ChildrenInZOrder(form_);
    ASSERT_EQ(children.size(), 2u);
    button_ = children[0];
    memo_ = children[1];
}

std::vector<std::string> MainWindowUnderTest::MemoLines() const
{
    return SplitLines(TextOf(memo_), "\r\n");
}

void MainWindowUnderTest::Click(int times) const
{
    for (int i = 0; i < times; ++i)
        SendMessageA(button_, BM_CLICK, 0, 0);
}
