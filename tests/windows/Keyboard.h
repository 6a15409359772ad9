#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

// A user's hand on the keyboard: real key presses, through the system's
// input queue, to whichever window has the keyboard focus.
void PressKey(WORD virtualKey, std::initializer_list<WORD> heldDown = {});
void TypeText(const std::string& text); // letters, digits and spaces only

// Brings the window to the front, as a user clicking its title bar would,
// so that it receives the keys.
bool BringToFront(HWND window);
