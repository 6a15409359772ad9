/*
 * Turns key presses into input records and sends each press, with its modifiers, as one SendInput
 * batch. The keys go to whichever window has the focus, so BringToFront has to succeed first.
 */
#include "Keyboard.h"

#include <cctype>
#include <vector>

namespace {
INPUT Key(WORD virtualKey, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, 0)); // MAPVK_VK_TO_VSC
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    // The numeric keypad shares these keys' scan codes; the extended flag tells them apart.
    if (virtualKey == VK_END || virtualKey == VK_HOME || virtualKey == VK_DELETE)
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    return input;
}
} // namespace

void PressKey(WORD virtualKey, std::initializer_list<WORD> heldDown)
{
    std::vector<INPUT> inputs;
    for (WORD modifier : heldDown)
        inputs.push_back(Key(modifier, false));
    inputs.push_back(Key(virtualKey, false));
    inputs.push_back(Key(virtualKey, true));
    // Modifiers come up in reverse: {VK_CONTROL, VK_SHIFT} with VK_END gives Ctrl, Shift, End
    // down, then End, Shift, Ctrl up.
    for (auto it = heldDown.end(); it != heldDown.begin();)
        inputs.push_back(Key(*--it, true));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void TypeText(const std::string& text)
{
    for (char c : text) {
        // Letters and digits have their uppercase ASCII code as virtual key: 'a' gives 0x41.
        const auto upper = static_cast<WORD>(std::toupper(static_cast<unsigned char>(c)));
        if (std::isupper(static_cast<unsigned char>(c)))
            PressKey(upper, {VK_SHIFT});
        else
            PressKey(upper);
    }
}

bool BringToFront(HWND window)
{
    for (int i = 0; i < 100; ++i) {
        SetForegroundWindow(window);
        if (GetForegroundWindow() == window)
            return true;
        Sleep(20);
    }
    return false;
}
