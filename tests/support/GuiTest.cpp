/*
 * Waits for conditions while running the application's own event loop, and derives places in the
 * memo from the form description.
 */
#include "GuiTest.h"

#include "classes/Application.h"

#include <string>
#include <thread>

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Events are handled before the condition and the deadline are looked at, so even a zero
        // timeout gets one round.
        Application->ProcessMessages();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool AwaitSentinel(const std::function<void()>& send, const std::function<bool()>& arrived,
                   std::chrono::milliseconds timeout)
{
    send();
    return PumpUntil(arrived, timeout);
}

std::pair<int, int> OnMemo1sFirstLine()
{
    const Box memo = DescribedBounds("Memo1");
    // A memo at (10, 20) gives (50, 28).
    return {memo.left + 40, memo.top + 8};
}

XDriver::Rect Memo1TextArea()
{
    const Box text = DescribedBounds("Memo1").Inset(4);
    return {text.left, text.top, text.width, text.height};
}
