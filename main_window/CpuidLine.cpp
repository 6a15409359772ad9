#include "CpuidLine.h"

#include "runtime/IntToHex.h"

namespace {
AnsiString Field(std::uint32_t bits)
{
    return IntToHex(static_cast<int>(bits), 8);
}
} // namespace

AnsiString FormatCpuidLine(const CpuidRegisters& registers)
{
    return Field(registers.eax) + Field(registers.ebx) + Field(registers.edx) + Field(registers.ecx);
}
