#include "runtime/IntToHex.h"

#include "runtime/Exception.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";

// The two digits of every byte value, so that a field takes four look-ups.
constexpr std::array<char, 512> kByteDigits = [] {
    std::array<char, 512> table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(2 * i)] = kDigits[i >> 4];
        table[static_cast<std::size_t>(2 * i + 1)] = kDigits[i & 0xF];
    }
    return table;
}();
} // namespace

int IntToHexLength(int value, int digits) noexcept
{
    const auto bits = static_cast<std::uint32_t>(value);
    const int significant = std::max(1, static_cast<int>(std::bit_width(bits) + 3) / 4);
    return std::max(significant, digits);
}

void IntToHexInto(int value, int digits, char* out) noexcept
{
    auto bits = static_cast<std::uint32_t>(value);
    // Eight or more digits always hold the whole value: no need to measure it.
    const int length = digits >= 8 ? digits : IntToHexLength(value, digits);
    char* at = out + length;
    for (; at - out >= 2; bits >>= 8) {
        at -= 2;
        std::memcpy(at, &kByteDigits[2 * (bits & 0xFFu)], 2);
    }
    if (at != out)
        *--at = kDigits[bits & 0xFu];
}

AnsiString IntToHex(int value, int digits)
{
    std::string text = RaisingOutOfMemory(
        [&] { return std::string(static_cast<std::size_t>(IntToHexLength(value, digits)), '0'); });
    IntToHexInto(value, digits, text.data());
    return AnsiString(std::move(text));
}
