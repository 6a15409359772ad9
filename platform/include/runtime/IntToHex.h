#pragma once

#include "runtime/AnsiString.h"

// Upper-case hexadecimal of the value's 32-bit pattern, zero-padded on the
// left to at least `digits` characters. A negative value is written as its
// unsigned pattern: never a minus sign, never more than eight significant
// digits. A digit count below the natural width does not truncate.
AnsiString IntToHex(int value, int digits);

// The characters IntToHex(value, digits) would return.
int IntToHexLength(int value, int digits) noexcept;

// Writes the characters of IntToHex(value, digits) to `out`, which has room
// for IntToHexLength(value, digits) of them, without making a string; for
// callers that assemble many fields into one buffer.
void IntToHexInto(int value, int digits, char* out) noexcept;
