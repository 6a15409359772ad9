/*
 * Puts text on the clipboard: destination 1, not the primary selection.
 */
#include "classes/TestHooks.h"

#include <FL/Fl.H>

void test_hooks::PutOnClipboard(std::string_view text)
{
    Fl::copy(text.data(), static_cast<int>(text.size()), 1);
}
