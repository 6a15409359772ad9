#pragma once

#include <cstdint>
#include <optional>
#include <string>

// CPUID as read by someone else's code, for comparison with ours.
struct CpuidWords {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
    bool operator==(const CpuidWords&) const = default;
};

// Debian's cpuid program, pinned with taskset to logical processor `cpu`
// (support/cpuid-reading.sh). Throws std::runtime_error with the reader's
// own message when there is no reading: a missing reader fails the test.
CpuidWords ReadWithCpuidProgram(int cpu, std::uint32_t leaf, std::uint32_t subleaf);

// The kernel's cpuid device of that processor, when the kernel has one.
std::optional<CpuidWords> ReadWithKernelDevice(int cpu, std::uint32_t leaf, std::uint32_t subleaf);

// The line the program should show for these words, written out here
// rather than with the program's formatter: EAX, EBX, EDX, ECX.
std::string ExpectedLine(const CpuidWords& words);
