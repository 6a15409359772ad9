#include "CpuidLine.h"

#include "runtime/IntToHex.h"


AnsiString FormatCpuidLine(const CpuidRegisters& registers)
{
    constexpr int kFieldDigits = 8; // a 32-bit value never needs more
    // Made by the platform's string, so that memory running out here is the
    // platform's EOutOfMemory, shown as such.
    AnsiString line(4 * kFieldDigits, '0');
    char* field = line.Data();
    for (std::uint32_t bits : {registers.eax, registers.ebx, registers.edx, registers.ecx}) {
        IntToHexInto(static_cast<int>(bits), kFieldDigits, field);
        field += kFieldDigits;
    }
    return line;
}

AnsiString CpuidLeafLine(std::int32_t leaf)
{
    return FormatCpuidLine(ExecuteCpuid(leaf, 0));
}
