#include "runtime/Exception.h"

#include <string>

Exception::Exception(const AnsiString& message) : Message(message) {}

const char* Exception::what() const noexcept
{
    return Message.c_str();
}

// The message is moved in, not copied: a copy that failed for want of
// memory would come back here.
EOutOfMemory::EOutOfMemory() : Exception(AnsiString())
{
    Message = AnsiString(std::string("Out of memory"));
}
