#include "CpuidInstruction.h"
#include "CpuidLine.h"
#include "CpuidReading.h"
#include "PinnedProcessor.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct LineCase {
    const char* what;
    CpuidRegisters registers; // eax, ebx, ecx, edx
    const char* line;
};

void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.what << ": " << c.line;
}

class CpuidLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(CpuidLineTest, WritesEaxEbxEdxEcxAsEightUpperCaseDigitsEach)
{
    EXPECT_EQ(FormatCpuidLine(GetParam().registers), AnsiString(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(
    Registers, CpuidLineTest,
    testing::Values(
        LineCase{"WorkedExample", {0x11111111, 0x22222222, 0x33333333, 0x44444444}, "11111111222222224444444433333333"},
        LineCase{"AllZero", {0, 0, 0, 0}, "00000000000000000000000000000000"},
        LineCase{"AllBitsSet", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
        LineCase{"TopBitAndLowBit", {0x80000000, 0, 0x00000001, 0xDEADBEEF}, "8000000000000000DEADBEEF00000001"},
        // Every digit in every place of a field, each field different.
        LineCase{"EveryDigit", {0x01234567, 0x89ABCDEF, 0x76543210, 0xFEDCBA98}, "0123456789ABCDEFFEDCBA9876543210"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.what); });

std::string Hex(std::uint32_t value)
{
    char text[11];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Our instruction and our lines against the independent readers, all on
// one logical processor: leaf 1 carries that processor's APIC id, and other
// leaves (caches, topology) differ between processors on some machines.
class PinnedCpuidTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sched_getaffinity(0, sizeof saved_, &saved_), 0);
        cpu_ = sched_getcpu();
        ASSERT_EQ(PinToProcessor(cpu_), 0);
    }
    void TearDown() override { sched_setaffinity(0, sizeof saved_, &saved_); }

    // The cpuid program's reading, which the kernel's device, where there
    // is one, must agree with.
    CpuidWords Read(std::uint32_t leaf, std::uint32_t subleaf) const
    {
        const CpuidWords words = ReadWithCpuidProgram(cpu_, leaf, subleaf);
        if (const auto kernel = ReadWithKernelDevice(cpu_, leaf, subleaf)) {
            EXPECT_EQ(ExpectedLine(*kernel), ExpectedLine(words)) << "the kernel and the cpuid program disagree";
        }
        return words;
    }
    std::string Expected(std::uint32_t leaf, std::uint32_t subleaf) const { return ExpectedLine(Read(leaf, subleaf)); }

    // Our instruction's registers, written out by the reader's side, so
    // that the instruction is checked apart from our formatter.
    static std::string Executed(std::uint32_t leaf, std::uint32_t subleaf)
    {
        const CpuidRegisters r = ExecuteCpuid(static_cast<std::int32_t>(leaf), static_cast<std::int32_t>(subleaf));
        return ExpectedLine({r.eax, r.ebx, r.ecx, r.edx});
    }

    cpu_set_t saved_{};
    int cpu_ = 0;
};

// Leaf 0's EDX and ECX hold different parts of the vendor name on every
// processor, so an exchange of the two always shows there.
TEST_F(PinnedCpuidTest, LeavesZeroToEightMatchTheIndependentReading)
{
    for (std::uint32_t leaf = 0; leaf <= 8; ++leaf) {
        SCOPED_TRACE("leaf " + std::to_string(leaf) + " on processor " + std::to_string(cpu_));
        EXPECT_EQ(CpuidLeafLine(static_cast<std::int32_t>(leaf)).str(), Expected(leaf, 0));
    }
}

// A wrong ECX only shows in a leaf whose sub-leaves differ. Leaves 4 and 7
// are among the lines; the topology and state leaves stand in on a
// processor where neither of those shows it. The line asks for sub-leaf 0;
// the instruction passes on whichever sub-leaf it is given.
TEST_F(PinnedCpuidTest, SubleafZeroIsAskedForAndOthersArePassedThrough)
{
    const std::uint32_t highest = Read(0, 0).eax;
    std::vector<std::uint32_t> showing;
    for (std::uint32_t leaf : {4u, 7u, 0xBu, 0xDu}) {
        if (leaf > highest)
            continue;
        const std::string zero = Expected(leaf, 0), one = Expected(leaf, 1);
        if (zero == one) {
            std::cout << "  leaf " << Hex(leaf) << ": sub-leaves 0 and 1 agree on this processor (" << zero << ")\n";
            continue;
        }
        showing.push_back(leaf);
        SCOPED_TRACE("leaf " + Hex(leaf));
        EXPECT_EQ(CpuidLeafLine(static_cast<std::int32_t>(leaf)).str(), zero);
        EXPECT_EQ(Executed(leaf, 0), zero);
        EXPECT_EQ(Executed(leaf, 1), one);
    }
    ASSERT_FALSE(showing.empty()) << "no leaf of this processor tells sub-leaf 0 from 1; a wrong ECX cannot show";
    if (showing.front() > 7)
        std::cout << "  a wrong ECX shows in leaf " << Hex(showing.front()) << ", not in the program's lines\n";
}

// Some processors answer a leaf beyond the highest with zeros, others with
// the highest leaf's registers: either way the program shows what the
// instruction says for the leaf it was given.
TEST_F(PinnedCpuidTest, ALeafAboveTheHighestBasicLeafIsQueriedAsItIs)
{
    const std::uint32_t beyond = Read(0, 0).eax + 1;
    SCOPED_TRACE("leaf " + Hex(beyond));
    EXPECT_EQ(CpuidLeafLine(static_cast<std::int32_t>(beyond)).str(), Expected(beyond, 0));
}

} // namespace
