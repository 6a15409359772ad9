#pragma once

#include <cstdint>

// The four registers that CPUID leaves behind, as raw bit patterns.
struct CpuidRegisters {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

// Executes CPUID with EAX = leaf and ECX = subleaf, exactly as given: no
// check against the highest supported leaf. The only place that issues the
// instruction, so another compiler only has to supply this one function.
CpuidRegisters ExecuteCpuid(std::int32_t leaf, std::int32_t subleaf);
