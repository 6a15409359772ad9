#pragma once

#include "CpuidInstruction.h"
#include "runtime/AnsiString.h"

// One leaf's line: EAX, EBX, EDX, ECX as eight upper-case hex digits each,
// 32 characters with nothing between or around them. EDX precedes ECX.
AnsiString FormatCpuidLine(const CpuidRegisters& registers);
