// What the formatting adds to the instruction: CpuidHex against the bare
// CPUID for the same leaf, side by side, with the ratio printed per leaf.
#include "CpuidInstruction.h"
#include "CpuidLine.h"
#include "GuiTest.h"
#include "Unit1.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <cstdio>
#include <map>
#include <string>

namespace {

void BareCpuid(benchmark::State& state)
{
    const auto leaf = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CpuidRegisters registers = ExecuteCpuid(leaf, 0);
        benchmark::DoNotOptimize(registers);
    }
}

void CpuidHexLine(benchmark::State& state)
{
    const auto leaf = static_cast<int>(state.range(0));
    for (auto _ : state) {
        AnsiString line = TForm1::CpuidHex(leaf);
        benchmark::DoNotOptimize(line);
    }
}

void FormattingOnly(benchmark::State& state)
{
    CpuidRegisters registers{0x00050654, 0x00100800, 0xFFFA3203, 0x1F8BFBFF};
    for (auto _ : state) {
        benchmark::DoNotOptimize(registers);
        AnsiString line = FormatCpuidLine(registers);
        benchmark::DoNotOptimize(line);
    }
}

// Collects every run's time per benchmark: the runs of the two sides are
// interleaved, so drift of the machine affects both alike.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            times[run.run_name.function_name + "/" + run.run_name.args].push_back(run.GetAdjustedRealTime());
    }
    double Median(const std::string& name)
    {
        auto& v = times[name];
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    std::map<std::string, std::vector<double>> times;
};

} // namespace

int main(int argc, char** argv)
{
    PinToCurrentProcessor(); // both sides on one processor, as one click is
    for (int round = 0; round < 7; ++round)
        for (int leaf = 1; leaf <= 8; ++leaf) {
            benchmark::RegisterBenchmark("BareCpuid", BareCpuid)->Arg(leaf);
            benchmark::RegisterBenchmark("CpuidHex", CpuidHexLine)->Arg(leaf);
        }
    benchmark::RegisterBenchmark("FormatCpuidLine", FormattingOnly)->Arg(0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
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
    const double formatting = reporter.Median("FormatCpuidLine/0");
    std::printf("formatting alone: %.1f ns = %.2f %% of the mean CPUID\n", formatting, 100 * formatting * 8 / bareSum);
    std::printf("line: CpuidHex / CPUID over leaves 1-8 = %.3f (goal: at most 1.05)\n", hexSum / bareSum);
    benchmark::Shutdown();
    return 0;
}
