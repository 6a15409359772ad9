#include "runtime/Exception.h"

namespace {
// Made at start-up, while there is memory: every EOutOfMemory shares it.
// Copied once from the start, so that threads raising one at the same time
// only read its block.
const AnsiString outOfMemoryMessage("Out of memory");
const AnsiString outOfMemoryMessageCopied = outOfMemoryMessage;
} // namespace

Exception::Exception(const AnsiString& message) : Message(message) {}

const char* Exception::what() const noexcept
{
    return Message.c_str();
}

EOutOfMemory::EOutOfMemory() : Exception(outOfMemoryMessage) {}
