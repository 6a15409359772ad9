#pragma once

#include <functional>
#include <string_view>

// Observation points for the program's own tests. They change nothing about
// what the user sees; unset, they cost one branch.
namespace test_hooks {

// Called once each message box is on screen, with its text, from inside the
// box's own modal loop (so the observer can dismiss it with real input).
void SetMessageBoxObserver(std::function<void(std::string_view text)> observer);
void NotifyMessageBoxShown(std::string_view text);
bool HasMessageBoxObserver();

// Makes the n-th next allocation of a memo line fail as memory running out
// would (0 turns it off again).
void FailLineAllocation(int n);
void LineAllocationPoint(); // throws std::bad_alloc when it is that one

// How many times the application's message loop has been entered.
int MessageLoopEntries();
void CountMessageLoopEntry();

} // namespace test_hooks
