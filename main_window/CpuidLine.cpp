#include "CpuidLine.h"

#include "runtime/IntToHex.h"

#include <string>

AnsiString FormatCpuidLine(const CpuidRegisters& registers)
{
    constexpr int kFieldDigits = 8; // a 32-bit value never needs more
    std::string line(4 * kFieldDigits, '0');
    int at = 0;
    for (std::uint32_t bits : {registers.eax, registers.ebx, registers.edx, registers.ecx}) {
        IntToHexInto(static_cast<int>(bits), kFieldDigits, line.data() + at);
        at += kFieldDigits;
    }
    return AnsiString(std::move(line));
}
