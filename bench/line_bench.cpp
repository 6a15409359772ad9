// What the line costs, side by side, in two figures:
// - the line against the bare CPUID of the same leaf, per leaf (the line
//   as CpuidHex returns it, from the window-free part it hands on to, so
//   that the benchmark needs no class library);
// - the formatting alone against the one allocation of the line alone: the
//   32-character string made and released with no digit written, which is
//   the least any formatter that returns a new string has to do.
// The runs of each pair are interleaved, so that drift of the machine
// affects both sides alike; each figure is the median of its runs.
#include "CpuidInstruction.h"
#include "CpuidLine.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 7;
constexpr int kLineLength = 32;

void BareCpuid(benchmark::State& state)
{
    const auto leaf = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        CpuidRegisters registers = ExecuteCpuid(leaf, 0);
        benchmark::DoNotOptimize(registers);
    }
}

void LeafLine(benchmark::State& state)
{
    const auto leaf = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        AnsiString line = CpuidLeafLine(leaf);
        benchmark::DoNotOptimize(line);
    }
}

void AllocationAlone(benchmark::State& state)
{
    for (auto _ : state) {
        AnsiString line(kLineLength, '0');
        benchmark::DoNotOptimize(line);
    }
}

void Formatting(benchmark::State& state)
{
    CpuidRegisters registers{0x00050654, 0x00100800, 0xFFFA3203, 0x1F8BFBFF};
    for (auto _ : state) {
        benchmark::DoNotOptimize(registers);
        AnsiString line = FormatCpuidLine(registers);
        benchmark::DoNotOptimize(line);
    }
}

// Collects every run's time per benchmark, to take the medians from.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            times_[run.run_name.function_name + "/" + run.run_name.args].push_back(run.GetAdjustedRealTime());
    }
    double Median(const std::string& name)
    {
        auto& v = times_[name];
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> times_;
};

// Both sides on one processor, as one click runs: leaf 1 differs between
// processors, and a move between them costs more than the formatting.
void PinToCurrentProcessor()
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0)
        std::perror("sched_setaffinity");
}

} // namespace

int main(int argc, char** argv)
{
    PinToCurrentProcessor();
    for (int round = 0; round < kRounds; ++round) {
        for (int leaf = 1; leaf <= 8; ++leaf) {
            benchmark::RegisterBenchmark("BareCpuid", BareCpuid)->Arg(leaf);
            benchmark::RegisterBenchmark("CpuidHex", LeafLine)->Arg(leaf);
        }
        benchmark::RegisterBenchmark("AllocationAlone", AllocationAlone)->Arg(kLineLength);
        benchmark::RegisterBenchmark("FormatCpuidLine", Formatting)->Arg(kLineLength);
    }
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nleaf  CPUID (ns)  CpuidHex (ns)  ratio\n");
    double bareSum = 0, hexSum = 0;
    for (int leaf = 1; leaf <= 8; ++leaf) {
        const double bare = reporter.Median("BareCpuid/" + std::to_string(leaf));
        const double hex = reporter.Median("CpuidHex/" + std::to_string(leaf));
        bareSum += bare;
        hexSum += hex;
        std::printf("%4d  %10.1f  %13.1f  %5.3f\n", leaf, bare, hex, bare > 0 ? hex / bare : 0.0);
    }
    const std::string length = "/" + std::to_string(kLineLength);
    const double allocation = reporter.Median("AllocationAlone" + length);
    const double formatting = reporter.Median("FormatCpuidLine" + length);
    std::printf("line: CpuidHex / CPUID over leaves 1-8 = %.3f (goal: at most 1.05)\n",
                bareSum > 0 ? hexSum / bareSum : 0.0);
    std::printf("formatting: FormatCpuidLine %.1f ns / allocation alone %.1f ns = %.3f (goal: at most 1.3)\n",
                formatting, allocation, allocation > 0 ? formatting / allocation : 0.0);
    benchmark::Shutdown();
    return 0;
}
