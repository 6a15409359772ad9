#pragma once

#include "CpuidInstruction.h"
#include "runtime/AnsiString.h"

#include <cstdint>

// One leaf's line: EAX, EBX, EDX, ECX as eight upper-case hex digits each,
// 32 characters with nothing between or around them. EDX precedes ECX.
AnsiString FormatCpuidLine(const CpuidRegisters& registers);

// The line of one leaf, asked for with sub-leaf 0: what TForm1::CpuidHex
// returns. Kept here, beside the instruction, so that it builds and runs
// without a window.
AnsiString CpuidLeafLine(std::int32_t leaf);
