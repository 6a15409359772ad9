#include "runtime/IntToHex.h"

#include <algorithm>
#include <cstdint>
#include <string>

AnsiString IntToHex(int value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char reversed[8];
    int significant = 0;
    auto bits = static_cast<std::uint32_t>(value);
    do {
        reversed[significant++] = kDigits[bits & 0xFu];
        bits >>= 4;
    } while (bits != 0);

    const int width = std::max(significant, digits);
    std::string text(static_cast<std::size_t>(width), '0');
    for (int i = 0; i < significant; ++i)
        text[static_cast<std::size_t>(width - 1 - i)] = reversed[i];
    return AnsiString(std::move(text));
}
