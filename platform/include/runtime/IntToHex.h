#pragma once

#include "runtime/AnsiString.h"

#include <bit>
#include <cstdint>
#include <cstring>

// Upper-case hexadecimal of the value's 32-bit pattern, zero-padded on the
// left to at least `digits` characters. A negative value is written as its
// unsigned pattern: never a minus sign, never more than eight significant
// digits. A digit count below the natural width does not truncate.
AnsiString IntToHex(int value, int digits);

// The characters IntToHex(value, digits) would return.
int IntToHexLength(int value, int digits) noexcept;

namespace int_to_hex_detail {
// The eight digits of a 32-bit pattern, worked out side by side in one
// 64-bit word, a nibble to a byte, and stored at once: no table, no loop.
// The nibbles are laid out so that the highest comes first in memory in
// either byte order.
inline void WriteEightDigits(std::uint32_t bits, char* out) noexcept
{
    std::uint64_t nibbles;
    if constexpr (std::endian::native == std::endian::little) {
        nibbles = bits >> 16 | std::uint64_t{bits & 0xFFFFu} << 32;
        nibbles = (nibbles >> 8 & 0x000000FF000000FFu) | (nibbles & 0x000000FF000000FFu) << 16;
        nibbles = (nibbles >> 4 & 0x000F000F000F000Fu) | (nibbles & 0x000F000F000F000Fu) << 8;
    } else {
        nibbles = bits;
        nibbles = (nibbles | nibbles << 16) & 0x0000FFFF0000FFFFu;
        nibbles = (nibbles | nibbles << 8) & 0x00FF00FF00FF00FFu;
        nibbles = (nibbles | nibbles << 4) & 0x0F0F0F0F0F0F0F0Fu;
    }
    // A nibble from 10 up gets the 7 that lies between '9' and 'A'.
    const std::uint64_t letters = ((nibbles + 0x0606060606060606u) >> 4) & 0x0101010101010101u;
    const std::uint64_t text = nibbles + 0x3030303030303030u + 7 * letters;
    std::memcpy(out, &text, sizeof text);
}

void WriteAnyWidth(int value, int digits, char* out) noexcept;
} // namespace int_to_hex_detail

// Writes the characters of IntToHex(value, digits) to `out`, which has room
// for IntToHexLength(value, digits) of them, without making a string; for
// callers that assemble many fields into one buffer. Inline, so that a
// caller with fields of eight digits writes them without a call.
inline void IntToHexInto(int value, int digits, char* out) noexcept
{
    if (digits == 8)
        int_to_hex_detail::WriteEightDigits(static_cast<std::uint32_t>(value), out);
    else
        int_to_hex_detail::WriteAnyWidth(value, digits, out);
}
