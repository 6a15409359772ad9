#pragma once

// Replaces the program's allocator (for every library the test loads) with
// one that can be told to fail.

// Every allocation fails while one lives: as if memory had run out.
class MemoryRunOut {
public:
    MemoryRunOut();
    ~MemoryRunOut();
    MemoryRunOut(const MemoryRunOut&) = delete;
    MemoryRunOut& operator=(const MemoryRunOut&) = delete;
};
