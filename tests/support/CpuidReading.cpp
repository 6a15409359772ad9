/*
 * Gets CPUID words from a script run as a child process or from the kernel's device file, and
 * formats such words for comparison. Run() collects the child's two output streams and its status,
 * which ReadWithCpuidProgram() then parses. Where there is no reading, that way throws, while
 * ReadWithKernelDevice() returns an empty optional.
 */
#include "CpuidReading.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace {

struct Output {
    int status = -1;
    std::string out, err;
};

// Reads both pipes to their end; the reader's messages are short, so one
// pipe cannot fill while the other is being read.
Output Run(std::vector<std::string> args)
{
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        throw std::runtime_error("cannot make a pipe for the CPUID reader");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child: the pipes' write ends become descriptors 1 and 2
    // first, and only then are the four original descriptors closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    Output result;
    // A read reports the end only when no write end is open any more, so the parent must have
    // closed its own two before this loop.
    for (auto [fd, text] : {std::pair{out[0], &result.out}, std::pair{err[0], &result.err}}) {
        char buffer[512];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            text->append(buffer, static_cast<std::size_t>(got));
        ::close(fd);
    }
    // Checked only now so that the throw leaves no descriptor open. Without a child both pipes are
    // at their end at once, so the reads above do not block.
    if (spawned != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace

CpuidWords ReadWithCpuidProgram(int cpu, std::uint32_t leaf, std::uint32_t subleaf)
{
    const Output run = Run({"/bin/sh", CPUID_READING_SCRIPT, std::to_string(cpu), std::to_string(leaf),
                            std::to_string(subleaf)});
    CpuidWords words;
    char end = 0;
    // Four words and the character right after them make five conversions. "1 2 3 4" without a
    // line break yields four and is refused, as is a fourth word longer than eight digits, whose
    // ninth digit would land in `end`.
    if (run.status != 0 ||
        std::sscanf(run.out.c_str(), "%8" SCNx32 " %8" SCNx32 " %8" SCNx32 " %8" SCNx32 "%c", &words.eax, &words.ebx,
                    &words.ecx, &words.edx, &end) != 5 ||
        end != '\n')
        throw std::runtime_error("no independent reading of leaf " + std::to_string(leaf) + " sub-leaf " +
                                 std::to_string(subleaf) + " (status " + std::to_string(run.status) + "): " + run.err +
                                 run.out);
    return words;
}

// The device executes the instruction on the processor the file names,
// with the leaf in the low and the sub-leaf in the high half of the offset.
std::optional<CpuidWords> ReadWithKernelDevice(int cpu, std::uint32_t leaf, std::uint32_t subleaf)
{
    const std::string path = "/dev/cpu/" + std::to_string(cpu) + "/cpuid";
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    std::uint32_t words[4] = {};
    // Leaf 4 with sub-leaf 1 gives offset 0x100000004. The sub-leaf is widened first, as a 32-bit
    // value cannot be shifted by 32.
    const off_t offset = static_cast<off_t>(static_cast<std::uint64_t>(subleaf) << 32 | leaf);
    const ssize_t got = ::pread(fd, words, sizeof words, offset);
    ::close(fd);
    // A failed read (-1) and a short one both count as no reading.
    if (got != static_cast<ssize_t>(sizeof words))
        return std::nullopt;
    return CpuidWords{words[0], words[1], words[2], words[3]};
}

std::string ExpectedLine(const CpuidWords& words)
{
    // Four words of eight digits and the terminating zero.
    char line[33];
    std::snprintf(line, sizeof line, "%08" PRIX32 "%08" PRIX32 "%08" PRIX32 "%08" PRIX32, words.eax, words.ebx,
                  words.edx, words.ecx);
    return line;
}
