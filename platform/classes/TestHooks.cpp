/*
 * Process-wide, unlocked state behind a message box observer, a one-shot allocation failure and a
 * count of message loop entries.
 */
#include "classes/TestHooks.h"

#include <new>

namespace test_hooks {
namespace {
std::function<void(std::string_view)>& MessageBoxObserver()
{
    static std::function<void(std::string_view)> observer;
    return observer;
}
int messageLoopEntries = 0;
} // namespace

void SetMessageBoxObserver(std::function<void(std::string_view text)> observer)
{
    MessageBoxObserver() = std::move(observer);
}

void NotifyMessageBoxShown(std::string_view text)
{
    // Calling an empty std::function would throw bad_function_call.
    if (MessageBoxObserver())
        MessageBoxObserver()(text);
}

bool HasMessageBoxObserver()
{
    return static_cast<bool>(MessageBoxObserver());
}

namespace {
int linesUntilFailure = 0;
}

void FailLineAllocation(int n)
{
    linesUntilFailure = n;
}

void LineAllocationPoint()
{
    // After FailLineAllocation(3) the third call throws and leaves 0, which disarms it; zero or
    // less never throws.
    if (linesUntilFailure > 0 && --linesUntilFailure == 0)
        throw std::bad_alloc();
}

int MessageLoopEntries()
{
    return messageLoopEntries;
}

void CountMessageLoopEntry()
{
    ++messageLoopEntries;
}

} // namespace test_hooks
