/*
 * Works on the value's unsigned 32-bit pattern: the length is settled first, then the digits are
 * written straight into a buffer of that size.
 */
#include "runtime/IntToHex.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

int IntToHexLength(int value, int digits) noexcept
{
    const auto bits = static_cast<std::uint32_t>(value);
    // Bits rounded up to whole nibbles: 0x1F is 5 bits wide, (5 + 3) / 4 = 2 digits. Zero is 0
    // bits wide and still gets one.
    const int significant = std::max(1, static_cast<int>(std::bit_width(bits) + 3) / 4);
    return std::max(significant, digits);
}

void int_to_hex_detail::WriteAnyWidth(int value, int digits, char* out) noexcept
{
    const auto bits = static_cast<std::uint32_t>(value);
    // Eight or more digits always hold the whole value: zeros in front of
    // all eight digits.
    if (digits >= 8) {
        std::memset(out, '0', static_cast<std::size_t>(digits - 8));
        WriteEightDigits(bits, out + (digits - 8));
        return;
    }
    constexpr char kDigits[] = "0123456789ABCDEF";
    auto rest = bits;
    for (char* at = out + IntToHexLength(value, digits); at != out; rest >>= 4)
        *--at = kDigits[rest & 0xFu];
}

AnsiString IntToHex(int value, int digits)
{
    AnsiString text(static_cast<std::size_t>(IntToHexLength(value, digits)), '0');
    IntToHexInto(value, digits, text.Data());
    return text;
}
