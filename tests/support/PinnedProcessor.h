#pragma once

#include <sched.h>

// Keeps the calling thread on processor `cpu`: leaf 1 carries the APIC id of
// the processor that runs the instruction, and other leaves (caches,
// topology) differ between processors on some machines. Returns what
// sched_setaffinity returns.
inline int PinToProcessor(int cpu)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(0, sizeof one, &one);
}

// On the processor it is on now, so that the leaves read the same in test and program.
inline void PinToCurrentProcessor()
{
    PinToProcessor(sched_getcpu());
}
