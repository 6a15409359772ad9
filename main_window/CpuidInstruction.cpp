/*
 * Runs CPUID with the leaf in EAX and the subleaf in ECX, returning all four registers.
 */
#include "CpuidInstruction.h"

#include <cpuid.h>

CpuidRegisters ExecuteCpuid(std::int32_t leaf, std::int32_t subleaf)
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid_count(static_cast<unsigned int>(leaf), static_cast<unsigned int>(subleaf), eax, ebx, ecx, edx);
    return {eax, ebx, ecx, edx};
}
