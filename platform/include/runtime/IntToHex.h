#pragma once

#include "runtime/AnsiString.h"

// Upper-case hexadecimal of the value's 32-bit pattern, zero-padded on the
// left to at least `digits` characters. A negative value is written as its
// unsigned pattern: never a minus sign, never more than eight significant
// digits. A digit count below the natural width does not truncate.
AnsiString IntToHex(int value, int digits);
