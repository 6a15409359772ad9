#pragma once

#include "runtime/AnsiString.h"

#include <exception>
#include <new>
#include <utility>

// Base of the program's exception family. The entry function shows what
// escapes start-up and the message loop; what escapes an event handler the
// controls' event dispatch hands to the application
// (TApplication::HandleException), which shows it and goes on. The form reader catches its own errors only to say where in the
// description they are, and throws them on. Everything else lets them pass.
class Exception : public std::exception {
public:
    explicit Exception(const AnsiString& message);

    const char* what() const noexcept override;

    AnsiString Message;
};

// What the platform's own operations raise when memory runs out, so that
// the failure reads the same wherever it is shown. Making one takes no
// memory: it shares a message made at start-up.
class EOutOfMemory : public Exception {
public:
    EOutOfMemory();
};

// Runs one of the platform's operations with an allocation that fails in
// it raised as EOutOfMemory.
template <class Operation>
decltype(auto) RaisingOutOfMemory(Operation&& operation)
{
    try {
        return std::forward<Operation>(operation)();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}
