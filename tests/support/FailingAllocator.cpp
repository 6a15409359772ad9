#include "FailingAllocator.h"

#include <cstdlib>
#include <new>

namespace {
bool allocationsFail = false;
}

MemoryRunOut::MemoryRunOut()
{
    allocationsFail = true;
}

MemoryRunOut::~MemoryRunOut()
{
    allocationsFail = false;
}

void* operator new(std::size_t size)
{
    if (!allocationsFail)
        if (void* block = std::malloc(size ? size : 1))
            return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

// The nothrow forms too: a library that allocates with them and frees with
// the plain delete above must get its block from the same allocator.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocationsFail ? nullptr : std::malloc(size ? size : 1);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
