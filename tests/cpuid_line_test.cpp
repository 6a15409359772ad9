/*
 * Checks the text line made from CPUID registers in two ways. Fixed register values go through
 * FormatCpuidLine and are compared with literal strings. The pinned tests then compare
 * TForm1::CpuidHex with registers read through the kernel's device and put through the same
 * formatter, so these catch a wrong instruction or sub-leaf, while a wrong field order shows only
 * in the fixed cases. Both readings must come from one processor, which the fixture ensures by
 * pinning the thread.
 */
#include "CpuidInstruction.h"
#include "CpuidLine.h"
#include "Unit1.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace {

TEST(CpuidLineTest, WorkedExampleOrdersEdxBeforeEcx)
{
    const CpuidRegisters r{0x11111111, 0x22222222, 0x33333333, 0x44444444}; // eax, ebx, ecx, edx
    EXPECT_EQ(FormatCpuidLine(r), AnsiString("11111111222222224444444433333333"));
}

TEST(CpuidLineTest, ZeroAllOnesAndTopBitFields)
{
    EXPECT_EQ(FormatCpuidLine({0, 0, 0, 0}), AnsiString(std::string(32, '0')));
    EXPECT_EQ(FormatCpuidLine({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}), AnsiString(std::string(32, 'F')));
    // ECX of 1 comes out last as 00000001: leading zeros stay, so each field keeps its eight
    // digits.
    EXPECT_EQ(FormatCpuidLine({0x80000000, 0, 0x00000001, 0xDEADBEEF}),
              AnsiString("8000000000000000DEADBEEF00000001"));
}

// An independent reading: the kernel's cpuid device executes the
// instruction on the logical processor the file names, with the leaf in
// the low and the sub-leaf in the high half of the file offset, and returns
// EAX, EBX, ECX, EDX.
std::optional<CpuidRegisters> KernelCpuid(int cpu, std::uint32_t leaf, std::uint32_t subleaf)
{
    const std::string path = "/dev/cpu/" + std::to_string(cpu) + "/cpuid";
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    std::uint32_t words[4] = {};
    // Widened to 64 bits before the shift, since shifting a 32-bit value by 32 is undefined. Leaf
    // 4 with sub-leaf 1 gives 0x100000004.
    const off_t offset = static_cast<off_t>(static_cast<std::uint64_t>(subleaf) << 32 | leaf);
    const ssize_t got = ::pread(fd, words, sizeof words, offset);
    ::close(fd);
    // An error (-1) and a short read both end here, so partly filled words are never returned.
    if (got != static_cast<ssize_t>(sizeof words))
        return std::nullopt;
    return CpuidRegisters{words[0], words[1], words[2], words[3]};
}

class PinnedCpuidTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sched_getaffinity(0, sizeof saved_, &saved_), 0);
        cpu_ = sched_getcpu();
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu_, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0); // leaf 1 carries this processor's APIC id
        // Skipping here keeps the test body from running, which lets the tests dereference
        // KernelCpuid's result unchecked. TearDown still runs and restores the affinity.
        if (!KernelCpuid(cpu_, 0, 0))
            GTEST_SKIP() << "no /dev/cpu/" << cpu_ << "/cpuid to compare with (load the cpuid module)";
    }
    void TearDown() override { sched_setaffinity(0, sizeof saved_, &saved_); }

    AnsiString KernelLine(std::uint32_t leaf, std::uint32_t subleaf) const
    {
        return FormatCpuidLine(*KernelCpuid(cpu_, leaf, subleaf));
    }

    cpu_set_t saved_{};
    int cpu_ = 0;
};

TEST_F(PinnedCpuidTest, LeavesOneToEightMatchTheKernelsReading)
{
    for (int leaf = 1; leaf <= 8; ++leaf) {
        const AnsiString line = TForm1::CpuidHex(leaf);
        SCOPED_TRACE("leaf " + std::to_string(leaf) + ": " + line.str());
        ASSERT_EQ(line.Length(), 32);
        EXPECT_EQ(line.str().find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(line, KernelLine(static_cast<std::uint32_t>(leaf), 0));
    }
}

TEST_F(PinnedCpuidTest, LeavesFourAndSevenReportSubleafZero)
{
    for (std::uint32_t leaf : {4u, 7u}) {
        SCOPED_TRACE("leaf " + std::to_string(leaf));
        EXPECT_EQ(TForm1::CpuidHex(static_cast<int>(leaf)), KernelLine(leaf, 0));
    }
    // Checked after the comparisons, so they have run even where the test ends as skipped.
    if (KernelLine(4, 0) == KernelLine(4, 1))
        GTEST_SKIP() << "this processor's leaf 4 sub-leaves 0 and 1 agree, so a wrong ECX would not show";
}

TEST_F(PinnedCpuidTest, LeafAboveTheHighestBasicLeafIsQueriedAsItIs)
{
    // Leaf 0 returns the highest basic leaf in EAX.
    const std::uint32_t highest = KernelCpuid(cpu_, 0, 0)->eax;
    const auto beyond = static_cast<int>(highest + 1);
    EXPECT_EQ(TForm1::CpuidHex(beyond), KernelLine(highest + 1, 0));
    EXPECT_EQ(FormatCpuidLine(ExecuteCpuid(beyond, 0)), TForm1::CpuidHex(beyond));
}

} // namespace
