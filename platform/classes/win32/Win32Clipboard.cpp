/*
 * Replaces the clipboard's content with the given text as CF_TEXT; when the clipboard cannot be
 * opened, nothing changes.
 */
#include "classes/TestHooks.h"

#include <windows.h>

#include <cstring>

void test_hooks::PutOnClipboard(std::string_view text)
{
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    // CF_TEXT ends at a null, which a string_view need not have: hence the extra byte.
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        auto* bytes = static_cast<char*>(GlobalLock(memory));
        std::memcpy(bytes, text.data(), text.size());
        bytes[text.size()] = '\0';
        GlobalUnlock(memory);
        SetClipboardData(CF_TEXT, memory);
    }
    CloseClipboard();
}
