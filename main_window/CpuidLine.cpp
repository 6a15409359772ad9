#include "CpuidLine.h"

#include "runtime/IntToHex.h"

#include <string>

AnsiString FormatCpuidLine(const CpuidRegisters& registers)
{
    constexpr int kFieldDigits = 8; // a 32-bit value never needs more
    std::string line(4 * kFieldDigits, '0');
    char* field = line.data();
    for (std::uint32_t bits : {registers.eax, registers.ebx, registers.edx, registers.ecx}) {
        IntToHexInto(static_cast<int>(bits), kFieldDigits, field);
        field += kFieldDigits;
    }
    return AnsiString(std::move(line));
}

AnsiString CpuidLeafLine(std::int32_t leaf)
{
    return FormatCpuidLine(ExecuteCpuid(leaf, 0));
}
